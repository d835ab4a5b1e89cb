// Rules that run beside every flow for the page's whole life. Each returns its clean-up.
import * as api from "../api/commands";
import type { Unlisten } from "../bridge";
import { appWindow, listen } from "../bridge";
import { errorText } from "../texts/errors";
import type { FlowContext } from "./context";

export const RUNNING_GAMES_POLL_MS = 5000;
export const COMPATIBILITY_DEBOUNCE_MS = 300;

/**
 * Keeps a listener for as long as its owner lives. A registration that finishes after the owner
 * went away is undone at once.
 */
export function keepListening(
  register: () => Promise<Unlisten>,
  onError: (error: unknown) => void,
): () => void {
  let alive = true;
  let unlisten: Unlisten | null = null;
  register().then(
    (stop) => {
      if (alive) unlisten = stop;
      else stop();
    },
    (error) => {
      if (alive) onError(error);
    },
  );
  return () => {
    alive = false;
    unlisten?.();
  };
}

export function listenForSignInUrl(ctx: FlowContext): () => void {
  return keepListening(
    () => listen<string>("steam-sign-in-url", (url) => ctx.set({ signInUrl: url, linkCopied: false })),
    (error) => console.error("Could not listen for the Steam sign-in address:", error),
  );
}

export function checkLegacyOnFocus(ctx: FlowContext): () => void {
  return keepListening(
    () =>
      appWindow.onFocusChanged((focused) => {
        if (!focused) return;
        api.detectV1Installation().then(
          (legacy) => ctx.set({ legacyInstalled: legacy }),
          (error) => console.error("Could not check for a legacy installation:", error),
        );
      }),
    (error) => console.error("Could not register the window focus listener:", error),
  );
}

export function pollRunningGames(ctx: FlowContext): () => void {
  const poll = () =>
    api.checkGamesRunning().then(
      (names) => ctx.set({ runningGames: Array.isArray(names) ? names : [] }),
      (error) => console.error("Could not check for running games:", error),
    );
  poll();
  const timer = setInterval(poll, RUNNING_GAMES_POLL_MS);
  return () => clearInterval(timer);
}

/**
 * Asks for the compatibility of the two game folders once typing has paused. An answer counts only
 * while the inputs still hold the folders it was asked for.
 */
export function checkCompatibilitySoon(ctx: FlowContext): () => void {
  const timer = setTimeout(() => {
    const asked = ctx.get().gamePaths;
    const ets2Path = asked.ets2 ?? null;
    const atsPath = asked.ats ?? null;
    api.getGameCompatibility(ets2Path, atsPath).then(
      (report) => {
        const now = ctx.get().gamePaths;
        if ((now.ets2 ?? null) !== ets2Path || (now.ats ?? null) !== atsPath) return;
        ctx.set({ compatibility: report ?? null });
      },
      (error) => console.error("Could not check game compatibility:", error),
    );
  }, COMPATIBILITY_DEBOUNCE_MS);
  return () => clearTimeout(timer);
}

export function readSteamConnection(ctx: FlowContext): void {
  api.getSteamConnection().then(
    (connection) => ctx.set({ steamConnection: connection ?? null }),
    () => ctx.set({ steamConnection: null }),
  );
}

/** Reads the tracker's switches; the returned function drops an answer that comes too late. */
export function readTrackerSettings(ctx: FlowContext): () => void {
  let current = true;
  ctx.set({ trackerSettingsError: "" });
  api.getTrackerSettings().then(
    (view) => {
      if (current) ctx.set({ trackerSettings: view ?? null });
    },
    (error) => {
      if (current) {
        ctx.set({
          trackerSettings: null,
          trackerSettingsError: `Could not read tracker settings: ${errorText(error)}`,
        });
      }
    },
  );
  return () => {
    current = false;
  };
}

export function closeBranchMenuOnOutsidePress(ctx: FlowContext): () => void {
  const onMouseDown = (event: MouseEvent) => {
    const target = event.target as Element | null;
    if (target?.closest?.(".dropdown-wrap")) return;
    if (ctx.get().branchMenuOpen) ctx.set({ branchMenuOpen: false });
  };
  document.addEventListener("mousedown", onMouseDown);
  return () => document.removeEventListener("mousedown", onMouseDown);
}
