// Serves the built page over http, forwards its command calls to the native program and its
// events to every /events stream.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve } from "node:path";
import { NativeProcess } from "./native-process.mjs";
import { PluginTable } from "./plugins.mjs";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".ico": "image/x-icon",
};

// The window's policy, with the command channel reachable at this origin instead of "ipc:".
const POLICY =
  "default-src 'self'; connect-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; " +
  "font-src 'self' data:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'";

function readBody(request) {
  return new Promise((done, fail) => {
    const chunks = [];
    request.on("data", (c) => chunks.push(c));
    request.on("end", () => done(Buffer.concat(chunks).toString("utf8")));
    request.on("error", fail);
  });
}

export async function startHarness({ dist, native: nativeOptions, port: listenPort = 0, log = () => {} }) {
  const root = resolve(dist);
  const streams = new Set();
  const plugins = new PluginTable();
  const events = [];
  const emit = (event, payload) => {
    events.push({ event, payload });
    const data = `data: ${JSON.stringify({ event, payload })}\n\n`;
    for (const stream of streams) stream.write(data);
  };
  const native = new NativeProcess({ ...nativeOptions, onEvent: emit, log });

  async function answerCommand(request, response, name) {
    let args;
    try {
      const body = await readBody(request);
      args = body === "" ? {} : JSON.parse(body);
    } catch {
      response.writeHead(400, { "Content-Type": "application/json" });
      response.end(JSON.stringify("the harness could not read the arguments"));
      return;
    }
    let result;
    try {
      result = plugins.has(name) ? plugins.answer(name, args) : await native.call(name, args);
    } catch (error) {
      response.writeHead(502, { "Content-Type": "text/plain" });
      response.end(String(error.message ?? error));
      return;
    }
    response.writeHead(result.ok ? 200 : 400, { "Content-Type": "application/json" });
    response.end(JSON.stringify(result.value ?? null));
  }

  async function serveFile(response, path) {
    const file = normalize(join(root, path === "/" ? "/index.html" : path));
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const data = await readFile(file);
      const type = TYPES[extname(file)] ?? "application/octet-stream";
      const headers = { "Content-Type": type, "Cache-Control": "no-store" };
      if (type.startsWith("text/html")) headers["Content-Security-Policy"] = POLICY;
      response.writeHead(200, headers).end(data);
    } catch {
      response.writeHead(404).end();
    }
  }

  const server = createServer((request, response) => {
    const url = new URL(request.url, "http://localhost");
    if (request.method === "POST" && url.pathname.startsWith("/ipc/")) {
      void answerCommand(request, response, decodeURIComponent(url.pathname.slice(5)));
    } else if (request.method === "GET" && url.pathname === "/events") {
      response.writeHead(200, {
        "Content-Type": "text/event-stream",
        "Cache-Control": "no-store",
        Connection: "keep-alive",
      });
      response.write(": connected\n\n");
      streams.add(response);
      request.on("close", () => streams.delete(response));
    } else if (request.method === "GET") {
      void serveFile(response, url.pathname);
    } else {
      response.writeHead(405).end();
    }
  });
  await new Promise((done) => server.listen(listenPort, "127.0.0.1", done));
  const { port } = server.address();

  return {
    url: `http://127.0.0.1:${port}/`,
    plugins,
    events,
    native,
    /** Sends an event to the page as the native side would. */
    emit,
    async close() {
      for (const stream of streams) stream.end();
      await new Promise((done) => server.close(done));
      server.closeAllConnections?.();
      await native.close();
    },
  };
}
