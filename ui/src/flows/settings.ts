// The settings panel's General, Updates and Support actions.
import * as api from "../api/commands";
import type { InstallerSettings } from "../api/types";
import { dialog } from "../bridge";
import { errorText } from "../texts/errors";
import { deletedJobsMessage } from "../texts/support";
import type { FlowContext } from "./context";
import { loadBranches } from "./release";

/**
 * A switch that could not be saved. On the idle card the error card reports it; while an
 * operation runs or its result shows, that card must stay, so the failure is shown in the
 * General tab instead.
 */
function reportSwitchFailure(ctx: FlowContext, text: string): void {
  if (ctx.get().view === "idle") ctx.set({ errorMessage: text, view: "error" });
  else ctx.set({ generalSettingsError: text });
}

async function saveSwitch(
  ctx: FlowContext,
  next: (current: InstallerSettings) => InstallerSettings,
  save: (settings: InstallerSettings) => Promise<unknown>,
  failureText: string,
): Promise<void> {
  const remembered = ctx.get().installerSettings;
  const changed = next(remembered);
  ctx.set({ installerSettings: changed, generalSettingsError: "" });
  try {
    await save(changed);
  } catch (error) {
    ctx.set({ installerSettings: remembered });
    reportSwitchFailure(ctx, `${failureText}: ${errorText(error)}`);
  }
}

export function toggleAutoUpdate(ctx: FlowContext): Promise<void> {
  return saveSwitch(
    ctx,
    (s) => {
      const on = !s.auto_update;
      return {
        auto_update: on,
        run_on_startup: on ? s.run_on_startup : false,
        minimise_on_startup: on ? s.minimise_on_startup : false,
      };
    },
    (s) => api.setAutoUpdate(s.auto_update),
    "Could not update auto-update settings",
  );
}

export async function toggleRunOnStartup(ctx: FlowContext): Promise<void> {
  if (!ctx.get().installerSettings.auto_update) return;
  return saveSwitch(
    ctx,
    (s) => ({ ...s, run_on_startup: !s.run_on_startup }),
    (s) => api.setRunOnStartup(s.run_on_startup),
    "Could not update startup settings",
  );
}

export async function toggleMinimiseOnStartup(ctx: FlowContext): Promise<void> {
  if (!ctx.get().installerSettings.auto_update) return;
  return saveSwitch(
    ctx,
    (s) => ({ ...s, minimise_on_startup: !s.minimise_on_startup }),
    (s) => api.setMinimiseOnStartup(s.minimise_on_startup),
    "Could not update minimise settings",
  );
}

export async function checkTrackerUpdates(ctx: FlowContext): Promise<void> {
  if (ctx.get().trackerCheckBusy) return;
  ctx.set({ trackerCheckBusy: true, trackerCheckDone: false, trackerCheckError: "" });
  try {
    const installed = await api.readInstalledMetadata();
    ctx.set({ installed });
    const requested = installed?.branch ?? ctx.get().selectedBranch?.code ?? null;
    ctx.set({ trackerCheckDone: await loadBranches(ctx, requested) });
  } catch (error) {
    ctx.set({ trackerCheckError: `Could not check tracker updates: ${errorText(error)}` });
  } finally {
    ctx.set({ trackerCheckBusy: false });
  }
}

export async function openLogsFolder(ctx: FlowContext): Promise<void> {
  ctx.set({ supportMessage: "" });
  try {
    await api.openTrackerLogDirectory();
  } catch (error) {
    ctx.set({ supportMessage: `Could not open the Rovendal log folder: ${errorText(error)}` });
  }
}

export const DELETE_JOBS_QUESTION =
  "Delete all locally stored Rovendal jobs? This includes active, pending, failed, quarantined, and orphaned jobs. Deleted jobs cannot be recovered or submitted later.";

export async function deleteStoredJobs(ctx: FlowContext): Promise<void> {
  if (ctx.get().deletingJobs) return;
  let confirmed = false;
  try {
    confirmed = await dialog.confirm(DELETE_JOBS_QUESTION);
  } catch (error) {
    ctx.set({ supportMessage: `Could not delete stored Rovendal jobs: ${errorText(error)}` });
    return;
  }
  if (!confirmed) return;
  ctx.set({ deletingJobs: true, supportMessage: "" });
  try {
    ctx.set({ supportMessage: deletedJobsMessage(await api.deleteStoredJobData()) });
  } catch (error) {
    ctx.set({ supportMessage: `Could not delete stored Rovendal jobs: ${errorText(error)}` });
  } finally {
    ctx.set({ deletingJobs: false });
  }
}
