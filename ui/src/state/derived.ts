// Values derived from the state on every change.
import type { GameKey } from "../api/types";
import type { State } from "./model";

export interface Derived {
  isInstalled: boolean;
  updateAvailable: boolean;
  branchChanged: boolean;
  sameRelease: boolean;
  gamesRunning: boolean;
  noGamePath: boolean;
  gameLogsComplete: boolean;
}

export const GAMES: GameKey[] = ["ets2", "ats"];

const present = (text: string | null | undefined): text is string =>
  typeof text === "string" && text !== "";

export function derive(s: State): Derived {
  const { installed, release, selectedBranch } = s;
  const isInstalled = installed !== null;
  const updateAvailable =
    installed !== null &&
    release !== null &&
    installed.branch === selectedBranch?.code &&
    (installed.version !== release.version ||
      (present(release.build_id) && release.build_id !== (installed.build_id ?? null)));
  const branchChanged = installed !== null && installed.branch !== (selectedBranch?.code ?? null);
  return {
    isInstalled,
    updateAvailable,
    branchChanged,
    sameRelease: isInstalled && release !== null && !branchChanged && !updateAvailable,
    gamesRunning: s.runningGames.length > 0,
    noGamePath: !GAMES.some((game) => present(s.gamePaths[game])),
    gameLogsComplete: GAMES.every((game) => !s.autoDetected[game] || s.gameLogs[game].exists),
  };
}
