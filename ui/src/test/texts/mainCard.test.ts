import { describe, expect, it } from "vitest";
import { derive } from "../../state/derived";
import { initialState, type State } from "../../state/model";
import { buttonStates, mainButtonLabel, runningGamesWarning, statusLine, statusTitle } from "../../texts/mainCard";
import { gameLogStatus, trackerStatusLine } from "../../texts/settings";
import { beta, production } from "../machine";

const installed = (version: string, branch = "production", build_id: string | null = null) => ({ version, branch, build_id });
const offered = (version: string, branch = "production", build_id: string | null = null) => ({ version, branch, build_id });

function state(over: Partial<State>): State {
  return { ...initialState(), view: "idle", selectedBranch: production, gamePaths: { ets2: "C:\\ETS2", ats: null }, ...over };
}

describe("idle card texts", () => {
  it.each([
    ["nothing installed, release offered", {}, "Set up Rovendal", "Choose your games below, then install Rovendal v1.3.0.", "Install Rovendal"],
    ["nothing installed, no release", { release: null }, "Set up Rovendal", "Choose your games below to get started.", "Release unavailable"],
    ["same release installed", { installed: installed("1.3.0") }, "Rovendal is up to date", "v1.3.0 installed and managed by Rovendal Manager", "Repair Rovendal"],
    ["newer version offered", { installed: installed("1.2.0") }, "Update available", "v1.2.0 installed · v1.3.0 ready to install", "Update to v1.3.0"],
    ["same version, new build", { installed: installed("1.3.0"), release: offered("1.3.0", "production", "abcdef123") }, "Update available", "v1.3.0 installed · v1.3.0 (build abcdef1) ready to install", "Update to v1.3.0 (build abcdef1)"],
    ["same version and build", { installed: installed("1.3.0", "production", "abcdef1"), release: offered("1.3.0", "production", "abcdef1") }, "Rovendal is up to date", "v1.3.0 (build abcdef1) installed and managed by Rovendal Manager", "Repair Rovendal"],
    ["installed build, offered without build", { installed: installed("1.3.0", "production", "abcdef1"), release: offered("1.3.0") }, "Rovendal is up to date", "v1.3.0 (build abcdef1) installed and managed by Rovendal Manager", "Repair Rovendal"],
    ["another branch selected", { installed: installed("1.2.0"), selectedBranch: beta, release: offered("1.4.0-beta.2", "beta") }, "Rovendal is up to date", "v1.2.0 installed and managed by Rovendal Manager", "Switch to Beta & Install"],
    ["installed, no release", { installed: installed("1.3.0"), release: null }, "Rovendal is up to date", "v1.3.0 installed and managed by Rovendal Manager", "Release unavailable"],
  ] as [string, Partial<State>, string, string, string][])("%s", (_, over, title, line, button) => {
    const s = state({ release: offered("1.3.0"), ...over });
    const d = derive(s);
    expect([statusTitle(s, d), statusLine(s, d), mainButtonLabel(s, d)]).toEqual([title, line, button]);
  });
});

describe("idle card buttons", () => {
  const base = { installed: installed("1.3.0"), release: offered("1.3.0"), rollbackInfo: { version: "1.2.0", branch: "production", replaced_version: "1.3.0", replaced_branch: "production" } };
  it.each([
    ["ready", {}, { mainDisabled: false, sideDisabled: false, mainSecondary: true }],
    ["loading", { view: "loading" }, { mainDisabled: true, sideDisabled: true }],
    ["no release", { release: null }, { mainDisabled: true, sideDisabled: false, mainSecondary: false }],
    ["a game runs", { runningGames: ["Euro Truck Simulator 2"] }, { mainDisabled: true, sideDisabled: true }],
    ["no game folder", { gamePaths: { ets2: "", ats: null } }, { mainDisabled: true, sideDisabled: false }],
    ["legacy installation", { legacyInstalled: true }, { mainDisabled: true, sideDisabled: true }],
    ["update offered", { installed: installed("1.2.0") }, { mainSecondary: false }],
  ] as [string, Partial<State>, object][])("%s", (_, over, expected) => {
    const s = state({ ...base, ...over });
    expect(buttonStates(s, derive(s))).toMatchObject(expected);
  });

  it("offers roll back and uninstall only for an installed tracker", () => {
    const none = state({ release: offered("1.3.0"), rollbackInfo: base.rollbackInfo });
    expect(buttonStates(none, derive(none))).toMatchObject({ showRollback: false, showUninstall: false });
    const noSnapshot = state({ ...base, rollbackInfo: null });
    expect(buttonStates(noSnapshot, derive(noSnapshot))).toMatchObject({ showRollback: false, showUninstall: true });
  });
});

describe("running games warning", () => {
  it.each([
    [["Euro Truck Simulator 2"], "Euro Truck Simulator 2 is running — please close it before continuing."],
    [["Euro Truck Simulator 2", "American Truck Simulator"], "Euro Truck Simulator 2 and American Truck Simulator are running — please close them before continuing."],
  ])("%j", (names, text) => expect(runningGamesWarning(names)).toBe(text));
});

describe("derived game-log completeness", () => {
  const found = { path: "x", source: "automatic", exists: true };
  const missing = { path: null, source: "not-found", exists: false };
  it.each([
    [{ ets2: true, ats: false }, { ets2: found, ats: missing }, true],
    [{ ets2: true, ats: true }, { ets2: found, ats: missing }, false],
    [{ ets2: false, ats: false }, { ets2: missing, ats: missing }, true],
  ])("detected %j with logs %j is complete: %s", (autoDetected, gameLogs, complete) => {
    expect(derive(state({ autoDetected, gameLogs })).gameLogsComplete).toBe(complete);
  });
});

describe("tracker status line", () => {
  const problem = { title: "Release unavailable", message: "Fix it.", details: "", actionLabel: "" };
  it.each([
    ["busy", { trackerCheckBusy: true, trackerCheckError: "x" }, "Checking for tracker updates..."],
    ["error", { trackerCheckError: "Could not check tracker updates: offline" }, "Could not check tracker updates: offline"],
    ["problem", { releaseProblem: problem, release: null }, "Release unavailable: Fix it."],
    ["not checked", { trackerCheckDone: false }, ""],
    ["update", { trackerCheckDone: true, installed: installed("1.2.0") }, "Tracker v1.3.0 is available."],
    ["other branch", { trackerCheckDone: true, installed: installed("1.2.0"), selectedBranch: beta, release: offered("1.4.0-beta.2", "beta") }, "A release is available on beta. Review the branch before installing."],
    ["current", { trackerCheckDone: true, installed: installed("1.3.0") }, "The Rovendal Tracker is up to date."],
    ["not installed", { trackerCheckDone: true }, "Tracker v1.3.0 is available to install."],
  ] as [string, Partial<State>, string][])("%s", (_, over, text) => {
    const s = state({ release: offered("1.3.0"), ...over });
    expect(trackerStatusLine(s, derive(s))).toBe(text);
  });
});

describe("game log status", () => {
  it.each([
    [{ path: "C:\\a\\game.log.txt", source: "custom", exists: true }, "Custom", true],
    [{ path: "C:\\a\\game.log.txt", source: "automatic", exists: true }, "Auto-detected", true],
    [{ path: "C:\\a\\game.log.txt", source: "custom", exists: false }, "File missing", false],
    [{ path: null, source: "not-found", exists: false }, "Not found", false],
  ])("%j reads %s", (entry, label, valid) => {
    expect(gameLogStatus(entry)).toEqual({ label, valid });
  });
});
