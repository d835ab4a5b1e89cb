// The emulated Windows machine a journey runs on, seeded like a player's PC by the same script
// as the demo (tools/demo/seed-machine.sh), and the loopback HTTPS release service it talks to.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { once } from "node:events";
import { writeFixture } from "../../fixtures/releases/make-fixture.mjs";

export const BUILD = (repo) => process.env.ROVENDAL_BUILD_DIR ?? join(repo, "build", "dev");

/**
 * Seeds a fresh machine root; answers the variables the program needs on it
 * (ROVENDAL_MACHINE_ROOT, ROVENDAL_SELF_EXE) and the root.
 */
export function seedMachine(repo) {
  const root = mkdtempSync(join(tmpdir(), "rovendal-machine-"));
  const tool = join(BUILD(repo), "tools", "rovendal-machine", "rovendal-machine");
  const seeded = spawnSync("bash", [join(repo, "tools", "demo", "seed-machine.sh"), root], {
    env: { ...process.env, ROVENDAL_MACHINE_TOOL: tool },
    encoding: "utf8",
  });
  if (seeded.status !== 0) {
    rmSync(root, { recursive: true, force: true });
    throw new Error(`seeding the machine failed: ${seeded.stderr}`);
  }
  const env = {};
  for (const line of seeded.stdout.split("\n")) {
    const at = line.indexOf("=");
    if (at > 0) env[line.slice(0, at)] = line.slice(at + 1);
  }
  return { root, env };
}

/** Runs the machine tool on `root` (e.g. ["reg", "query", KEY]); answers its output. */
export function machineTool(repo, root, args) {
  const tool = join(BUILD(repo), "tools", "rovendal-machine", "rovendal-machine");
  const run = spawnSync(tool, ["--root", root, ...args], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`rovendal-machine ${args.join(" ")}: ${run.stderr}`);
  return run.stdout;
}

/**
 * Starts tools/release-service on 127.0.0.1 with a scenario of tests/fixtures/releases (and
 * `extraRoutes` before its own), and answers the variables that point a test build at it.
 */
export async function startReleaseService(repo, scenario, extraRoutes = []) {
  const service = join(BUILD(repo), "tools", "release-service", "rovendal-release-service");
  if (!existsSync(service)) throw new Error(`the release service is not built: ${service}`);
  const folder = mkdtempSync(join(tmpdir(), "rovendal-releases-"));
  const fixture = join(folder, `${scenario}.json`);
  try {
    writeFixture(scenario, fixture, extraRoutes);
  } catch (error) {
    rmSync(folder, { recursive: true, force: true });
    throw error;
  }
  const portFile = join(folder, "port");
  const caFile = join(folder, "ca.pem");
  const child = spawn(service, ["--fixture", fixture, "--port-file", portFile, "--ca-out", caFile], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const output = [];
  child.stdout.on("data", (chunk) => output.push(chunk.toString()));
  child.stderr.on("data", (chunk) => output.push(chunk.toString()));
  // "listening on ORIGIN" comes after the port file is written.
  const listening = new Promise((resolve, reject) => {
    child.stdout.on("data", () => {
      if (output.join("").includes("listening on ")) resolve();
    });
    child.once("exit", (code) => reject(new Error(`the release service ended (${code}): ${output.join("")}`)));
  });
  try {
    await listening;
  } finally {
    if (child.exitCode !== null) rmSync(folder, { recursive: true, force: true });
  }
  const origin = `https://127.0.0.1:${readFileSync(portFile, "utf8").trim()}`;
  return {
    origin,
    env: {
      ROVENDAL_RELEASE_SERVICE_URL: origin,
      ROVENDAL_FILE_STORE_URL: origin,
      ROVENDAL_RELEASE_STORE_URL: origin,
      ROVENDAL_CA_FILE: caFile,
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        await once(child, "exit");
      }
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
