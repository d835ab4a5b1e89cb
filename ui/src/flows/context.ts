// What every flow works with: the store and the page's own timers.
import type { State } from "../state/model";
import type { Patch, Store } from "../state/store";

export interface FlowContext {
  get(): State;
  set(patch: Patch): void;
  /** The interval that advances timed progress during a rollback or an uninstall. */
  progressTimer: ReturnType<typeof setInterval> | null;
}

export function createFlowContext(store: Store): FlowContext {
  return { get: store.get, set: store.set, progressTimer: null };
}

export const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Advances `progress` by `step` every `everyMs`, up to 85, then stops by itself. */
export function startProgressTimer(ctx: FlowContext, everyMs: number, step: number): void {
  stopProgressTimer(ctx);
  const timer = setInterval(() => {
    const next = Math.min(85, ctx.get().progress + step);
    ctx.set({ progress: next });
    if (next >= 85 && ctx.progressTimer === timer) stopProgressTimer(ctx);
  }, everyMs);
  ctx.progressTimer = timer;
}

export function stopProgressTimer(ctx: FlowContext): void {
  if (ctx.progressTimer !== null) clearInterval(ctx.progressTimer);
  ctx.progressTimer = null;
}
