// Events from the native side. In the window, native code calls window.__rovendalEmit(name,
// payload); when the page is served over http (the browser test harness), the same events come
// from an EventSource at /events. Registration also goes through the framework's event plugin so
// that the native side knows who listens.
import { invoke } from "./transport";

export type EventHandler<T> = (payload: T) => void;
export type Unlisten = () => void;

declare global {
  interface Window {
    __rovendalEmit?: (name: string, payload: unknown) => void;
  }
}

const handlers = new Map<number, { event: string; handler: EventHandler<unknown> }>();
let nextKey = 1;
let eventSource: EventSource | null = null;

/** Delivers one event to every handler registered for its name. */
export function dispatchEvent(name: string, payload: unknown): void {
  for (const entry of [...handlers.values()]) {
    if (entry.event !== name) continue;
    try {
      entry.handler(payload);
    } catch (error) {
      console.error(`Listener of ${name} failed:`, error);
    }
  }
}

function connectEventSource(): void {
  if (eventSource || typeof EventSource === "undefined") return;
  if (!/^https?:$/.test(window.location.protocol)) return;
  eventSource = new EventSource("/events");
  eventSource.onmessage = (message) => {
    try {
      const { event, payload } = JSON.parse(message.data) as { event: string; payload: unknown };
      dispatchEvent(event, payload);
    } catch (error) {
      console.error("Unreadable event from the native side:", error);
    }
  };
}

/** Installs the entry point native code calls, and the EventSource when served over http. */
export function installEventEntry(): void {
  window.__rovendalEmit = dispatchEvent;
  connectEventSource();
}

/**
 * Starts listening to a native event. Resolves once the native side has registered the listener,
 * with the function that stops it.
 */
export async function listen<T>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  installEventEntry();
  const id = await invoke<number>("plugin:event|listen", { event });
  const key = nextKey++;
  handlers.set(key, { event, handler: handler as EventHandler<unknown> });
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    handlers.delete(key);
    invoke("plugin:event|unlisten", { event, id }).catch((error) =>
      console.error(`Could not stop listening to ${event}:`, error),
    );
  };
}

/** Number of registered handlers; lets tests prove that listeners are removed. */
export function listenerCount(event?: string): number {
  let count = 0;
  for (const entry of handlers.values()) if (!event || entry.event === event) count++;
  return count;
}
