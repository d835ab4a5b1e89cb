// Texts of the idle card: tracker status, main button and warnings.
import type { Derived } from "../state/derived";
import type { State } from "../state/model";
import { versionLabel } from "./release";

export const GAME_NAMES = {
  ets2: "Euro Truck Simulator 2",
  ats: "American Truck Simulator",
} as const;

export function statusTitle(_s: State, d: Derived): string {
  if (!d.isInstalled) return "Set up Rovendal";
  if (d.updateAvailable) return "Update available";
  return "Rovendal is up to date";
}

export function statusLine(s: State, d: Derived): string {
  const { installed, release } = s;
  if (!installed) {
    return release
      ? `Choose your games below, then install Rovendal v${release.version}.`
      : "Choose your games below to get started.";
  }
  const installedLabel = versionLabel(installed.version, installed.build_id);
  if (d.updateAvailable && release) {
    return `${installedLabel} installed · ${versionLabel(release.version, release.build_id)} ready to install`;
  }
  return `${installedLabel} installed and managed by Rovendal Manager`;
}

export function mainButtonLabel(s: State, d: Derived): string {
  if (!s.release) return "Release unavailable";
  if (d.branchChanged) return `Switch to ${s.selectedBranch?.name ?? ""} & Install`;
  if (d.updateAvailable) return `Update to ${versionLabel(s.release.version, s.release.build_id)}`;
  if (d.isInstalled) return "Repair Rovendal";
  return "Install Rovendal";
}

export function runningGamesWarning(names: string[]): string {
  const one = names.length === 1;
  return `${names.join(" and ")} ${one ? "is" : "are"} running — please close ${one ? "it" : "them"} before continuing.`;
}

export interface ButtonStates {
  mainDisabled: boolean;
  mainSecondary: boolean;
  showRollback: boolean;
  showUninstall: boolean;
  sideDisabled: boolean;
}

export function buttonStates(s: State, d: Derived): ButtonStates {
  const blocked = s.view === "loading" || d.gamesRunning || s.legacyInstalled;
  return {
    mainDisabled: blocked || !s.release || d.noGamePath,
    mainSecondary: d.sameRelease,
    showRollback: d.isInstalled && s.rollbackInfo !== null,
    showUninstall: d.isInstalled,
    sideDisabled: blocked,
  };
}
