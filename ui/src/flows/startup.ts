// The start-up sequence, also run by the error card's "Retry".
import * as api from "../api/commands";
import type { GameKey } from "../api/types";
import { GAMES } from "../state/derived";
import { errorText } from "../texts/errors";
import type { FlowContext } from "./context";
import { checkManagerUpdate, readPendingManagerUpdate } from "./manager";
import { loadBranches } from "./release";

async function readPlatformInfo(ctx: FlowContext): Promise<void> {
  try {
    const info = await api.getPlatformInfo();
    if (info) ctx.set({ platformInfo: info });
  } catch (error) {
    console.error("Could not read platform information:", error);
  }
}

async function readMachine() {
  const [installed, rollbackInfo, settings, detected, gameLogs, version] = await Promise.all([
    api.readInstalledMetadata(),
    api.getRollbackInfo(),
    api.getSettings(),
    api.detectGamePaths(),
    api.getGameLogPaths(),
    api.getInstallerVersion(),
  ]);
  const legacy = await api.detectV1Installation();
  return { installed, rollbackInfo, settings, detected, gameLogs, version, legacy };
}

export async function startUp(ctx: FlowContext): Promise<void> {
  ctx.set({ release: null, releaseProblem: null });
  await readPlatformInfo(ctx);

  let machine: Awaited<ReturnType<typeof readMachine>>;
  try {
    machine = await readMachine();
  } catch (error) {
    ctx.set({ errorMessage: `Could not start Rovendal Manager: ${errorText(error)}`, view: "error" });
    return;
  }

  const { installed, rollbackInfo, settings, detected, gameLogs, version, legacy } = machine;
  const detectedGames: GameKey[] = GAMES.filter((game) => !!detected?.[game]);
  ctx.set((s) => {
    const gamePaths = { ...s.gamePaths };
    const autoDetected = { ...s.autoDetected };
    for (const game of detectedGames) {
      gamePaths[game] = detected[game];
      autoDetected[game] = true;
    }
    return {
      installed,
      rollbackInfo,
      installerSettings: settings,
      gameLogs,
      installerVersion: version,
      gamePaths,
      autoDetected,
      legacyInstalled: legacy,
    };
  });
  if (!legacy && detectedGames.some((game) => !gameLogs[game]?.exists)) {
    ctx.set({ gameLogPromptOpen: true });
  }

  const managerCheck = settings.auto_update
    ? checkManagerUpdate(ctx, false)
    : readPendingManagerUpdate(ctx);

  const loaded = await loadBranches(ctx, installed?.branch ?? null);
  // A Manager update offered meanwhile stays in front: it is the one dialog that ends the process.
  const offerMigration = legacy && loaded && detectedGames.length > 0;
  ctx.set((s) => ({ migrationOpen: offerMigration && !s.managerUpdateOpen }));

  await managerCheck;
}
