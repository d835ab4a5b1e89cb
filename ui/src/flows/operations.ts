// Install (also the repair), rollback, uninstall and the migration from the first generation.
import * as api from "../api/commands";
import type { GamePaths, InstallProgress, ManifestResponse } from "../api/types";
import { listen, type Unlisten } from "../bridge";
import { errorText } from "../texts/errors";
import { delay, startProgressTimer, stopProgressTimer, type FlowContext } from "./context";
import { loadRelease } from "./release";

export interface InstallTarget {
  release: ManifestResponse | null;
  gamePaths: GamePaths;
}

export async function runInstall(ctx: FlowContext, target?: InstallTarget): Promise<void> {
  const { release, gamePaths } = target ?? ctx.get();
  if (!release) return;
  ctx.set({ view: "installing", progress: 0, statusText: "Preparing installation..." });

  let unlisten: Unlisten | null = null;
  let answered = false;
  try {
    unlisten = await listen<InstallProgress>("install_progress", (p) => {
      if (answered) return;
      ctx.set({
        progress: p.overall_percent,
        statusText: `Downloading ${p.file} (${p.file_index}/${p.file_count})...`,
      });
    });
    const installed = await api.install({
      version: release.version,
      branch: release.branch,
      buildId: release.build_id ?? null,
      ets2Path: gamePaths.ets2 || null,
      atsPath: gamePaths.ats || null,
    });
    answered = true;
    unlisten();
    ctx.set({ progress: 100, statusText: "Installation complete!", installed });
    try {
      ctx.set({ rollbackInfo: await api.getRollbackInfo() });
    } catch (error) {
      console.error("Could not refresh rollback information:", error);
    }
    ctx.set({
      successTitle: "Installation Complete",
      successMessage: `Rovendal v${installed.version} (${installed.branch}) is ready.`,
    });
    await delay(400);
    ctx.set({ view: "success" });
  } catch (error) {
    ctx.set({ errorMessage: `Installation failed: ${errorText(error)}`, view: "error" });
  } finally {
    answered = true;
    unlisten?.();
  }
}

export async function runRollback(ctx: FlowContext): Promise<void> {
  const snapshot = ctx.get().rollbackInfo;
  if (!snapshot) return;
  ctx.set({
    rollbackConfirmOpen: false,
    view: "installing",
    progress: 0,
    statusText: `Restoring Rovendal v${snapshot.version}...`,
  });
  startProgressTimer(ctx, 120, 10);
  try {
    const restored = await api.rollback();
    stopProgressTimer(ctx);
    ctx.set({
      progress: 100,
      installed: restored,
      rollbackInfo: null,
      successTitle: "Rollback Complete",
      successMessage: `Rovendal v${restored.version} was restored. Automatic updates will skip v${snapshot.replaced_version}, but a newer release can still install normally.`,
    });
    const branch = ctx.get().branches.find((b) => b.code === restored.branch);
    if (branch?.latest_version) {
      ctx.set({ selectedBranch: branch });
      await loadRelease(ctx, branch.code, branch.latest_version);
    }
    await delay(400);
    ctx.set({ view: "success" });
  } catch (error) {
    stopProgressTimer(ctx);
    ctx.set({ errorMessage: `Rollback failed: ${errorText(error)}`, view: "error" });
  }
}

export async function runUninstall(ctx: FlowContext): Promise<void> {
  const { gamePaths } = ctx.get();
  ctx.set({
    uninstallConfirmOpen: false,
    view: "installing",
    progress: 0,
    statusText: "Removing Rovendal...",
  });
  startProgressTimer(ctx, 150, 15);
  try {
    await api.uninstall(gamePaths.ets2 || null, gamePaths.ats || null);
    stopProgressTimer(ctx);
    ctx.set({
      progress: 100,
      statusText: "Rovendal removed.",
      installed: null,
      rollbackInfo: null,
      testerMode: false,
    });
    const branch = ctx.get().branches.find((b) => b.latest_version != null);
    if (branch?.latest_version) {
      ctx.set({ selectedBranch: branch });
      await loadRelease(ctx, branch.code, branch.latest_version);
    }
    await delay(400);
    ctx.set({ view: "idle" });
  } catch (error) {
    stopProgressTimer(ctx);
    ctx.set({ errorMessage: `Uninstall failed: ${errorText(error)}`, view: "error" });
  }
}

export async function runMigration(ctx: FlowContext): Promise<void> {
  const { release, gamePaths } = ctx.get();
  ctx.set({ migrating: true, errorMessage: "" });
  try {
    await api.removeV1Installation();
  } catch (error) {
    console.error("Failed to remove v1:", error);
    ctx.set({
      migrating: false,
      migrationOpen: false,
      errorMessage: `Could not remove the old Rovendal installation: ${errorText(error)}`,
      view: "error",
    });
    return;
  }
  ctx.set({ installed: null, legacyInstalled: false, migrating: false, migrationOpen: false });
  await runInstall(ctx, { release, gamePaths });
}
