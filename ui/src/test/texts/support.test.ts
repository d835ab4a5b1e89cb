import { describe, expect, it } from "vitest";
import type { DiagnosticPackageResult, DiagnosticPreflight } from "../../api/types";
import {
  ageText,
  deletedJobsMessage,
  diagnosticPackageFileName,
  jobFilesSuffix,
  packageResultLine,
  staleGames,
  staleHeadline,
} from "../../texts/support";

describe("ageText", () => {
  it.each([
    [0, "less than a minute"],
    [0.99, "less than a minute"],
    [1, "1 minute"],
    [1.7, "1 minute"],
    [25, "25 minutes"],
    [59.9, "59 minutes"],
    [60, "1 hour"],
    [61, "1 hour 1 minute"],
    [125.5, "2 hours 5 minutes"],
    [120, "2 hours"],
    [2879, "47 hours 59 minutes"],
    [2880, "2 days"],
    [3000, "2 days"],
    [4320, "3 days"],
  ])("%s minutes read %s", (minutes, text) => {
    expect(ageText(minutes)).toBe(text);
  });
});

describe("diagnosticPackageFileName", () => {
  it.each([
    [new Date(2026, 11, 13, 9, 5, 7), "Rovendal-Diagnostics-20261213-090507.zip"],
    [new Date(2027, 0, 1, 23, 59, 59), "Rovendal-Diagnostics-20270101-235959.zip"],
    [new Date(2026, 5, 30, 0, 0, 0), "Rovendal-Diagnostics-20260630-000000.zip"],
  ])("%s gives %s", (time, name) => {
    expect(diagnosticPackageFileName(time)).toBe(name);
  });
});

const result = (over: Partial<DiagnosticPackageResult>): DiagnosticPackageResult => ({
  path: "C:\\Users\\ana\\Desktop\\Rovendal-Diagnostics-20261213-090507.zip",
  result: "pass",
  size_bytes: 1000,
  job_files_included: 0,
  job_files_skipped: 0,
  failures: [],
  warnings: [],
  ...over,
});

describe("packageResultLine", () => {
  it.each([
    [{ result: "pass", job_files_included: 3 }, "Package saved. No known problems were detected. Rovendal-Diagnostics-20261213-090507.zip (3 job files included)"],
    [{ result: "warning", warnings: ["a", "b"], job_files_included: 1 }, "Package saved with 2 warnings. Rovendal-Diagnostics-20261213-090507.zip (1 job file included)"],
    [{ result: "warning", warnings: ["a"] }, "Package saved with 1 warning. Rovendal-Diagnostics-20261213-090507.zip (0 job files included)"],
    [{ result: "fail", failures: ["x"] }, "Package saved. 1 check failed; Rovendal Support will review them. Rovendal-Diagnostics-20261213-090507.zip (0 job files included)"],
    [{ result: "fail", failures: ["x", "y", "z"] }, "Package saved. 3 checks failed; Rovendal Support will review them. Rovendal-Diagnostics-20261213-090507.zip (0 job files included)"],
    [{ path: "/home/ana/support.zip" }, "Package saved. No known problems were detected. support.zip (0 job files included)"],
    [{ path: "C:\\out\\" }, "Package saved. No known problems were detected. C:\\out\\ (0 job files included)"],
  ])("%j", (over, line) => {
    expect(packageResultLine(result(over))).toBe(line);
  });
});

const preflight = (over: Partial<DiagnosticPreflight>): DiagnosticPreflight => ({
  rovendal_detected: true,
  game_name: null,
  rovendal_log_age_minutes: null,
  game_log_age_minutes: null,
  logs_stale: true,
  freshness_limit_minutes: 20,
  games_running: [],
  installed_games: [],
  job_file_count: 0,
  ...over,
});

describe("stale-log notice", () => {
  it.each([
    [{ installed_games: ["Euro Truck Simulator 2", "American Truck Simulator"] }, "Euro Truck Simulator 2 or American Truck Simulator (whichever you need help with)"],
    [{ installed_games: ["American Truck Simulator"], game_name: "Euro Truck Simulator 2" }, "American Truck Simulator"],
    [{ game_name: "Euro Truck Simulator 2" }, "Euro Truck Simulator 2"],
    [{}, "the game"],
  ])("asks to open %j", (over, games) => {
    expect(staleGames(preflight(over))).toBe(games);
  });

  it.each([
    [{ rovendal_log_age_minutes: 25, game_log_age_minutes: 3 }, "Your last game session was logged 25 minutes ago."],
    [{ game_log_age_minutes: 90 }, "Your last game session was logged 1 hour 30 minutes ago."],
    [{ rovendal_log_age_minutes: 0 }, "Your last game session was logged less than a minute ago."],
    [{}, "Your logs are out of date."],
  ])("headline for %j", (over, text) => {
    expect(staleHeadline(preflight(over))).toBe(text);
  });
});

describe("counts", () => {
  it.each([
    [0, ""],
    [1, " - 1 file"],
    [12, " - 12 files"],
  ])("job files suffix for %i", (n, text) => expect(jobFilesSuffix(n)).toBe(text));

  it.each([
    [0, "No stored Rovendal job data was found."],
    [1, "Stored job data deleted for 1 game."],
    [2, "Stored job data deleted for 2 games."],
  ])("deleted jobs for %i", (n, text) => expect(deletedJobsMessage(n)).toBe(text));
});
