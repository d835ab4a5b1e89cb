// The handlers the views call, bound to one page's state.
import type { BranchInfo, GameKey, GameLogId, TrackerFeature } from "../api/types";
import { opener } from "../bridge";
import { PRODUCT_SITE_URL } from "../config";
import type { SettingsTab } from "../state/model";
import type { FlowContext } from "./context";
import * as games from "./games";
import * as manager from "./manager";
import * as ops from "./operations";
import * as release from "./release";
import * as settings from "./settings";
import { startUp } from "./startup";
import * as steam from "./steam";
import * as support from "./support";

export function createActions(ctx: FlowContext) {
  const set = ctx.set;
  return {
    // Main card
    retry: () => {
      set({ view: "loading" });
      void startUp(ctx);
    },
    done: () => set({ view: "idle" }),
    runInstall: () => void ops.runInstall(ctx),
    openRollback: () => set({ rollbackConfirmOpen: true }),
    closeRollback: () => set({ rollbackConfirmOpen: false }),
    runRollback: () => void ops.runRollback(ctx),
    openUninstall: () => set({ uninstallConfirmOpen: true }),
    closeUninstall: () => set({ uninstallConfirmOpen: false }),
    runUninstall: () => void ops.runUninstall(ctx),
    openMigration: () => set({ migrationOpen: true }),
    closeMigration: () => set({ migrationOpen: false }),
    runMigration: () => void ops.runMigration(ctx),
    retryRelease: () => void release.loadBranches(ctx, ctx.get().selectedBranch?.code ?? null),
    setGamePath: (game: GameKey, text: string) => games.setGamePath(ctx, game, text),
    browseGameFolder: (game: GameKey) => void games.browseGameFolder(ctx, game),

    // Frame
    toggleSettings: () => set((s) => ({ settingsOpen: !s.settingsOpen })),
    closeSettings: () => set({ settingsOpen: false }),
    selectTab: (tab: SettingsTab) => set({ settingsTab: tab }),
    openTesterConfirm: () => set({ testerConfirmOpen: true }),
    closeTesterConfirm: () => set({ testerConfirmOpen: false }),
    flipTesterMode: () => set((s) => ({ testerMode: !s.testerMode, testerConfirmOpen: false })),
    openSite: () =>
      void opener.openUrl(PRODUCT_SITE_URL).catch((error) =>
        console.error("Could not open the web site:", error),
      ),

    // Release channel
    toggleBranchMenu: () => set((s) => ({ branchMenuOpen: !s.branchMenuOpen })),
    chooseBranch: (branch: BranchInfo) => void release.chooseBranch(ctx, branch),

    // General and Updates tabs
    toggleAutoUpdate: () => void settings.toggleAutoUpdate(ctx),
    toggleRunOnStartup: () => void settings.toggleRunOnStartup(ctx),
    toggleMinimiseOnStartup: () => void settings.toggleMinimiseOnStartup(ctx),
    checkTrackerUpdates: () => void settings.checkTrackerUpdates(ctx),
    viewUpdate: () => set({ settingsOpen: false }),
    checkManagerUpdate: () => void manager.checkManagerUpdate(ctx, true),
    applyManagerUpdate: () => void manager.applyManagerUpdate(ctx),
    closeManagerUpdate: () => set({ managerUpdateOpen: false }),

    // Game logs
    chooseGameLog: (id: GameLogId) => void games.chooseGameLog(ctx, id),
    resetGameLog: (id: GameLogId) => void games.resetGameLog(ctx, id),
    closeGameLogPrompt: () => set({ gameLogPromptOpen: false }),

    // Support
    startSupportPackage: () => void support.startSupportPackage(ctx),
    saveSupportPackage: () => void support.saveSupportPackage(ctx),
    acceptStaleLogs: () => void support.acceptStaleLogs(ctx),
    closeSupportPackage: () => support.closeSupportPackage(ctx),
    revealSupportPackage: () => void support.revealSupportPackage(ctx),
    openLogsFolder: () => void settings.openLogsFolder(ctx),
    deleteStoredJobs: () => void settings.deleteStoredJobs(ctx),

    // Account and Tracker tabs
    connectSteam: () => void steam.connectSteam(ctx),
    reopenSignIn: () => void steam.reopenSignIn(ctx),
    copySignInLink: () => void steam.copySignInLink(ctx),
    cancelSteamConnect: () => void steam.cancelSteamConnect(),
    disconnectSteam: () => void steam.disconnectSteamAccount(ctx),
    toggleTrackerFeature: (game: GameKey, feature: TrackerFeature) =>
      void steam.toggleTrackerFeature(ctx, game, feature),
  };
}

export type Actions = ReturnType<typeof createActions>;
