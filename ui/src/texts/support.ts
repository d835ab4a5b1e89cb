// Texts of the support package flow.
import type { DiagnosticPackageResult, DiagnosticPreflight } from "../api/types";

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export function ageText(minutes: number): string {
  if (minutes < 1) return "less than a minute";
  if (minutes < 60) return plural(Math.floor(minutes), "minute");
  const wholeMinutes = Math.floor(minutes);
  const hours = Math.floor(wholeMinutes / 60);
  if (minutes < 2880) {
    const rest = wholeMinutes % 60;
    return rest === 0 ? plural(hours, "hour") : `${plural(hours, "hour")} ${plural(rest, "minute")}`;
  }
  return plural(Math.floor(hours / 24), "day");
}

const two = (n: number) => String(n).padStart(2, "0");

export function diagnosticPackageFileName(t: Date): string {
  const date = `${String(t.getFullYear()).padStart(4, "0")}${two(t.getMonth() + 1)}${two(t.getDate())}`;
  const time = `${two(t.getHours())}${two(t.getMinutes())}${two(t.getSeconds())}`;
  return `Rovendal-Diagnostics-${date}-${time}.zip`;
}

export function fileNameOf(path: string): string {
  const name = path.split(/[\\/]/).pop() ?? "";
  return name === "" ? path : name;
}

export function packageResultLine(result: DiagnosticPackageResult): string {
  let head: string;
  if (result.result === "pass") {
    head = "Package saved. No known problems were detected.";
  } else if (result.result === "warning") {
    const n = result.warnings.length;
    head = `Package saved with ${n} warning${n === 1 ? "" : "s"}.`;
  } else {
    const n = result.failures.length;
    head = `Package saved. ${n} check${n === 1 ? "" : "s"} failed; Rovendal Support will review them.`;
  }
  const jobs = result.job_files_included;
  return `${head} ${fileNameOf(result.path)} (${jobs} job file${jobs === 1 ? "" : "s"} included)`;
}

export function jobFilesSuffix(count: number): string {
  if (count <= 0) return "";
  return count === 1 ? ` - ${count} file` : ` - ${count} files`;
}

/** The larger of the two log ages that are known, or null when neither is. */
export function staleAge(p: DiagnosticPreflight): number | null {
  const ages = [p.rovendal_log_age_minutes, p.game_log_age_minutes].filter(
    (age): age is number => typeof age === "number",
  );
  return ages.length ? Math.max(...ages) : null;
}

export function staleGames(p: DiagnosticPreflight): string {
  if (p.installed_games.length >= 2) {
    return `${p.installed_games.join(" or ")} (whichever you need help with)`;
  }
  if (p.installed_games.length === 1) return p.installed_games[0];
  return p.game_name || "the game";
}

export function staleHeadline(p: DiagnosticPreflight): string {
  const age = staleAge(p);
  return age === null
    ? "Your logs are out of date."
    : `Your last game session was logged ${ageText(age)} ago.`;
}

export function staleRequest(p: DiagnosticPreflight): string {
  return ` Support needs logs from the last ${p.freshness_limit_minutes} minutes. Please open ${staleGames(p)}, load your profile, complete a job, close the game, then create the package again. If Rovendal Support asked you to send your existing logs, choose Create anyway.`;
}

export function deletedJobsMessage(count: number): string {
  if (count === 0) return "No stored Rovendal job data was found.";
  return `Stored job data deleted for ${count} game${count === 1 ? "" : "s"}.`;
}
