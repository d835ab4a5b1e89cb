// The Manager's own update: check, pending update and the restart that applies it.
import * as api from "../api/commands";
import type { InstallerUpdateSummary } from "../api/types";
import { appWindow } from "../bridge";
import { errorText } from "../texts/errors";
import type { FlowContext } from "./context";

async function offerUpdate(ctx: FlowContext, update: InstallerUpdateSummary): Promise<void> {
  ctx.set({
    pendingManagerUpdate: update,
    managerMessage: `Manager v${update.version} is ready to apply.`,
    gameLogPromptOpen: false,
    migrationOpen: false,
    managerUpdateOpen: true,
  });
  await appWindow.show();
  await appWindow.setFocus();
}

export async function checkManagerUpdate(ctx: FlowContext, withMessages: boolean): Promise<void> {
  ctx.set({
    managerBusy: true,
    managerMessage: withMessages ? "Checking for Manager updates..." : "",
  });
  try {
    const update = await api.prepareInstallerUpdate();
    ctx.set({ pendingManagerUpdate: update });
    if (update) await offerUpdate(ctx, update);
    else if (withMessages) ctx.set({ managerMessage: "Rovendal Manager is up to date." });
  } catch (error) {
    ctx.set({ managerMessage: `Manager update check failed: ${errorText(error)}` });
  } finally {
    ctx.set({ managerBusy: false });
  }
}

export async function readPendingManagerUpdate(ctx: FlowContext): Promise<void> {
  try {
    const update = await api.getPendingInstallerUpdate();
    if (update) await offerUpdate(ctx, update);
  } catch (error) {
    ctx.set({ managerMessage: `Could not read the pending Manager update: ${errorText(error)}` });
  }
}

export async function applyManagerUpdate(ctx: FlowContext): Promise<void> {
  ctx.set({ managerBusy: true, managerMessage: "Restarting to apply the Manager update..." });
  try {
    await api.applyInstallerUpdate();
  } catch (error) {
    ctx.set({
      managerMessage: `Could not apply the Manager update: ${errorText(error)}`,
      managerBusy: false,
    });
  }
}
