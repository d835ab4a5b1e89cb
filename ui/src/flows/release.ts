// Loading the branch list and the offered release, and the tester's choice of branch.
import * as api from "../api/commands";
import type { BranchInfo } from "../api/types";
import { emptyServiceProblem, releaseProblemFor } from "../texts/release";
import type { FlowContext } from "./context";

/** Ends a load that this flow started, unless something else has taken over the card since. */
function endLoading(ctx: FlowContext): void {
  ctx.set((s) => (s.view === "loading" ? { view: "idle" } : {}));
}

export async function loadRelease(ctx: FlowContext, code: string, version: string): Promise<boolean> {
  ctx.set({ release: null, releaseProblem: null });
  try {
    const release = await api.fetchManifest(code);
    ctx.set({ release });
    return true;
  } catch (error) {
    ctx.set({ releaseProblem: releaseProblemFor(error, version) });
    return false;
  }
}

export async function loadBranches(ctx: FlowContext, requested: string | null): Promise<boolean> {
  ctx.set({ view: "loading", release: null, releaseProblem: null });
  try {
    let answer;
    try {
      answer = await api.fetchBranches();
    } catch (error) {
      ctx.set({ releaseProblem: releaseProblemFor(error, null) });
      return false;
    }
    const branches = answer?.branches?.available ?? [];
    const candidates = branches.filter((b) => b.latest_version != null);
    const chosen = candidates.find((b) => b.code === requested) ?? candidates[0] ?? null;
    ctx.set({ branches, selectedBranch: chosen });
    if (chosen?.latest_version) return await loadRelease(ctx, chosen.code, chosen.latest_version);
    ctx.set({ releaseProblem: emptyServiceProblem });
    return false;
  } finally {
    endLoading(ctx);
  }
}

/**
 * The release channel selector's choice. Only the idle card may change its offer: during an
 * operation or while a result shows, a choice would bring the idle card back over it.
 */
export async function chooseBranch(ctx: FlowContext, branch: BranchInfo): Promise<void> {
  const s = ctx.get();
  if (s.view !== "idle") return;
  if (!branch.latest_version || branch.code === s.selectedBranch?.code) return;
  ctx.set({ branchMenuOpen: false, selectedBranch: branch, view: "loading" });
  try {
    await loadRelease(ctx, branch.code, branch.latest_version);
  } finally {
    endLoading(ctx);
  }
}
