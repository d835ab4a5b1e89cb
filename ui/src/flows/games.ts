// Game folders and game log files.
import * as api from "../api/commands";
import type { GameKey, GameLogId } from "../api/types";
import { dialog } from "../bridge";
import { errorText } from "../texts/errors";
import { GAME_NAMES } from "../texts/mainCard";
import type { FlowContext } from "./context";

export const GAME_OF_LOG: Record<GameLogId, GameKey> = { eut2: "ets2", ats: "ats" };

export function setGamePath(ctx: FlowContext, game: GameKey, text: string): void {
  ctx.set((s) => ({
    gamePaths: { ...s.gamePaths, [game]: text === "" ? null : text },
    autoDetected: { ...s.autoDetected, [game]: false },
  }));
}

export async function browseGameFolder(ctx: FlowContext, game: GameKey): Promise<void> {
  ctx.set({ folderError: "" });
  try {
    const current = ctx.get().gamePaths[game];
    const chosen = await dialog.open({
      title: `Select ${GAME_NAMES[game]} folder`,
      directory: true,
      multiple: false,
      ...(current ? { defaultPath: current } : {}),
    });
    if (chosen) setGamePath(ctx, game, chosen);
  } catch (error) {
    ctx.set({ folderError: `Could not select the game folder: ${errorText(error)}` });
  }
}

export async function chooseGameLog(ctx: FlowContext, id: GameLogId): Promise<void> {
  ctx.set({ gameLogBusy: id, gameLogError: "" });
  try {
    const current = ctx.get().gameLogs[GAME_OF_LOG[id]]?.path;
    const file = await dialog.open({
      directory: false,
      multiple: false,
      filters: [{ name: "SCS game log", extensions: ["txt"] }],
      ...(current ? { defaultPath: current } : {}),
    });
    if (!file) return;
    ctx.set({ gameLogs: await api.setGameLogPath(id, file) });
  } catch (error) {
    ctx.set({ gameLogError: `Could not use that game log: ${errorText(error)}` });
  } finally {
    ctx.set({ gameLogBusy: null });
  }
}

export async function resetGameLog(ctx: FlowContext, id: GameLogId): Promise<void> {
  ctx.set({ gameLogBusy: id, gameLogError: "" });
  try {
    ctx.set({ gameLogs: await api.clearGameLogPath(id) });
  } catch (error) {
    ctx.set({ gameLogError: `Could not reset the game log location: ${errorText(error)}` });
  } finally {
    ctx.set({ gameLogBusy: null });
  }
}
