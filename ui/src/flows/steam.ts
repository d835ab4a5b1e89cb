// The Account tab's Steam sign-in and the Tracker tab's feature switches.
import * as api from "../api/commands";
import type { GameKey, TrackerFeature } from "../api/types";
import { appWindow, clipboard } from "../bridge";
import { errorText } from "../texts/errors";
import type { FlowContext } from "./context";

export async function connectSteam(ctx: FlowContext): Promise<void> {
  if (ctx.get().steamBusy) return;
  ctx.set({ steamBusy: "connecting", steamMessage: "", signInError: "" });
  try {
    const connection = await api.connectSteam();
    ctx.set({ steamConnection: connection, steamMessage: "Steam account connected." });
    await appWindow.setFocus().catch(() => {});
  } catch (error) {
    ctx.set({ steamMessage: errorText(error) });
  } finally {
    ctx.set({ steamBusy: null, signInUrl: "" });
  }
}

/**
 * Opens the pending sign-in page again. Its failure has a line of its own, shown at once and kept
 * after the sign-in ends, so the sign-in's own result cannot hide it.
 */
export async function reopenSignIn(ctx: FlowContext): Promise<void> {
  ctx.set({ signInError: "" });
  try {
    await api.reopenSteamSignIn();
  } catch (error) {
    ctx.set({ signInError: errorText(error) });
  }
}

export async function copySignInLink(ctx: FlowContext): Promise<void> {
  try {
    await clipboard.writeText(ctx.get().signInUrl);
    ctx.set({ linkCopied: true });
  } catch {
    ctx.set({ linkCopied: false });
  }
}

export async function cancelSteamConnect(): Promise<void> {
  await api.cancelSteamConnect().catch(() => {});
}

export async function disconnectSteamAccount(ctx: FlowContext): Promise<void> {
  if (ctx.get().steamBusy) return;
  ctx.set({ steamBusy: "disconnecting", steamMessage: "", signInError: "" });
  try {
    await api.disconnectSteam();
    ctx.set({ steamConnection: null });
  } catch (error) {
    ctx.set({ steamMessage: `Could not disconnect Steam: ${errorText(error)}` });
  } finally {
    ctx.set({ steamBusy: null });
  }
}

export async function toggleTrackerFeature(
  ctx: FlowContext,
  game: GameKey,
  feature: TrackerFeature,
): Promise<void> {
  const { trackerSettings, featureBusy } = ctx.get();
  if (!trackerSettings || featureBusy) return;
  const enabled = !trackerSettings.settings[game][feature];
  ctx.set({ featureBusy: `${game}.${feature}`, trackerSettingsError: "" });
  try {
    ctx.set({ trackerSettings: await api.setTrackerFeature(game, feature, enabled) });
  } catch (error) {
    ctx.set({ trackerSettingsError: `Could not save tracker settings: ${errorText(error)}` });
  } finally {
    ctx.set({ featureBusy: null });
  }
}
