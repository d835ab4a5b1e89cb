// A small store for the page's state. Flows are plain async functions; they read the current state
// when they need it (never a value captured before an await) and apply changes as patches.
import type { State } from "./model";

export type Patch = Partial<State> | ((state: State) => Partial<State>);

export interface Store {
  get(): State;
  set(patch: Patch): void;
  subscribe(listener: () => void): () => void;
}

export function createStore(initial: State): Store {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    set(patch) {
      const change = typeof patch === "function" ? patch(state) : patch;
      state = { ...state, ...change };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
