// A stand-in for the native side: answers the page's command calls from per-test handlers and
// emits events the way native code does. Answers can be held back to test what the page shows
// while a command is still running.
import { vi } from "vitest";
import { dispatchEvent } from "../bridge";

type Handler = (args: Record<string, unknown>) => unknown;

export interface Deferred<T = unknown> {
  resolve(value: T): void;
  reject(error: unknown): void;
  args: Record<string, unknown> | null;
}

export interface Call {
  name: string;
  args: Record<string, unknown>;
}

export class FakeNative {
  private handlers = new Map<string, Handler>();
  private nextListenerId = 1;
  calls: Call[] = [];

  constructor() {
    this.on("plugin:event|listen", () => this.nextListenerId++);
    this.on("plugin:event|unlisten", () => null);
  }

  /** Answers every call of the command with the value, or with what the handler returns. */
  on(name: string, reply: unknown): this {
    this.handlers.set(name, typeof reply === "function" ? (reply as Handler) : () => reply);
    return this;
  }

  /** Rejects every call of the command with the error value. */
  fail(name: string, error: unknown): this {
    return this.on(name, () => {
      throw error;
    });
  }

  /** Holds the next call of the command until the test answers it. */
  defer<T = unknown>(name: string): Deferred<T> {
    const previous = this.handlers.get(name);
    let settle!: { resolve: (v: T) => void; reject: (e: unknown) => void };
    const promise = new Promise<T>((resolve, reject) => (settle = { resolve, reject }));
    const deferred: Deferred<T> = {
      resolve: (v) => settle.resolve(v),
      reject: (e) => settle.reject(e),
      args: null,
    };
    this.handlers.set(name, (args) => {
      deferred.args = args;
      if (previous) this.handlers.set(name, previous);
      else this.handlers.delete(name);
      return promise;
    });
    return deferred;
  }

  emit(event: string, payload: unknown): void {
    dispatchEvent(event, payload);
  }

  callsOf(name: string): Record<string, unknown>[] {
    return this.calls.filter((c) => c.name === name).map((c) => c.args);
  }

  async handle(name: string, args: Record<string, unknown>): Promise<{ status: number; body: string }> {
    this.calls.push({ name, args });
    const handler = this.handlers.get(name);
    if (!handler) return { status: 400, body: JSON.stringify(`Command ${name} not found`) };
    try {
      const value = await handler(args);
      return { status: 200, body: JSON.stringify(value ?? null) };
    } catch (error) {
      return { status: 400, body: JSON.stringify(error) };
    }
  }

  /** Routes the page's command channel to this fake. */
  install(): this {
    vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
      const name = decodeURIComponent(String(url).replace(/^\/ipc\//, ""));
      const args = JSON.parse(String(init.body ?? "{}"));
      const { status, body } = await this.handle(name, args);
      return { status, text: async () => body } as Response;
    });
    return this;
  }
}
