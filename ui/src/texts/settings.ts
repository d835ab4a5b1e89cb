// Texts of the settings panel's Updates and Game logs tabs.
import type { GameLogPath } from "../api/types";
import type { Derived } from "../state/derived";
import type { State } from "../state/model";
import { versionLabel } from "./release";

export function trackerStatusLine(s: State, d: Derived): string {
  if (s.trackerCheckBusy) return "Checking for tracker updates...";
  if (s.trackerCheckError) return s.trackerCheckError;
  if (s.releaseProblem) return `${s.releaseProblem.title}: ${s.releaseProblem.message}`;
  if (!s.trackerCheckDone || !s.release) return "";
  if (!d.isInstalled) return `Tracker v${s.release.version} is available to install.`;
  if (d.updateAvailable) return `Tracker v${s.release.version} is available.`;
  if (d.branchChanged) {
    return `A release is available on ${s.selectedBranch?.code ?? ""}. Review the branch before installing.`;
  }
  return "The Rovendal Tracker is up to date.";
}

export function showViewUpdate(s: State, d: Derived): boolean {
  return (
    s.trackerCheckDone &&
    s.release !== null &&
    (!d.isInstalled || d.updateAvailable || d.branchChanged)
  );
}

export function trackerInstalledLine(s: State): string {
  return s.installed
    ? `Installed version ${versionLabel(s.installed.version, s.installed.build_id)} (${s.installed.branch})`
    : "Tracker not installed";
}

export function gameLogStatus(entry: GameLogPath): { label: string; valid: boolean } {
  if (entry.exists) {
    return { label: entry.source === "custom" ? "Custom" : "Auto-detected", valid: true };
  }
  return { label: entry.path ? "File missing" : "Not found", valid: false };
}
