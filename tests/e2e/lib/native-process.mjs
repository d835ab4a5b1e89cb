// Runs the native program's stdio command channel: one JSON object per line each way.
//   stdin:  {"id":N,"cmd":name,"args":{...}}
//   stdout: {"id":N,"ok":value} | {"id":N,"err":value} | {"event":name,"payload":value}
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export class NativeProcess {
  constructor({ command, args = [], env = process.env, onEvent = () => {}, log = () => {} }) {
    this.pending = new Map();
    this.nextId = 1;
    this.exited = null;
    this.child = spawn(command, args, { env, stdio: ["pipe", "pipe", "pipe"] });
    this.child.stderr.on("data", (chunk) => log(chunk.toString()));
    this.child.on("error", (error) => this.finish(`could not start ${command}: ${error.message}`));
    this.child.on("exit", (code, signal) => this.finish(`native program ended (${signal ?? code})`));
    createInterface({ input: this.child.stdout }).on("line", (line) => {
      let message;
      try {
        message = JSON.parse(line);
      } catch {
        log(`unreadable line from the native program: ${line}\n`);
        return;
      }
      if ("event" in message && !("id" in message)) {
        onEvent(message.event, message.payload);
        return;
      }
      const waiter = this.pending.get(message.id);
      if (!waiter) return;
      this.pending.delete(message.id);
      if ("err" in message) waiter.resolve({ ok: false, value: message.err });
      else waiter.resolve({ ok: true, value: message.ok ?? null });
    });
  }

  finish(reason) {
    if (this.exited) return;
    this.exited = reason;
    for (const waiter of this.pending.values()) waiter.reject(new Error(reason));
    this.pending.clear();
  }

  /** Sends one command; resolves with {ok: true, value} or {ok: false, value}. */
  call(cmd, args) {
    if (this.exited) return Promise.reject(new Error(this.exited));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.child.stdin.write(JSON.stringify({ id, cmd, args }) + "\n");
    });
  }

  /** Ends the input; the program finishes the commands in flight and exits. */
  async close(timeoutMs = 10000) {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const exited = new Promise((resolve) => this.child.once("exit", resolve));
    this.child.stdin.end();
    const timer = setTimeout(() => this.child.kill("SIGKILL"), timeoutMs);
    await exited;
    clearTimeout(timer);
  }
}
