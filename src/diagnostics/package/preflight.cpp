/*
 * Turns a diagnostic report and its environment into the summary that the page shows before it
 * offers to save a package, and into its JSON reply. get_diagnostic_preflight runs the same
 * environment and report collection that package creation uses, through run_blocking, and
 * summarises the result.
 */
#include "diagnostics/package/preflight.h"

#include "diagnostics/collection/collect_diagnostics.h"
#include "diagnostics/report/diagnostic_json.h"
#include "services/error_log.h"

namespace rovendal::diagnostics {

DiagnosticPreflight summarize_preflight(const DiagnosticReport& report,
                                        const DiagnosticEnvironment& environment) {
  DiagnosticPreflight preflight;
  // The Tracker's log age is filled in only when the report has a Tracker section; otherwise both
  // stay empty.
  preflight.rovendal_detected = report.rovendal.has_value();
  if (report.rovendal)
    preflight.rovendal_log_age_minutes = report.rovendal->log_age_minutes;
  if (report.game) {
    preflight.game_name = report.game->name;
    preflight.game_log_age_minutes = report.game->log_age_minutes;
  }
  // Stale when either the Tracker log or the game log is stale.
  preflight.logs_stale = report.tracker_log_stale || report.game_log_stale;
  preflight.games_running = environment.games_running;
  // Only the Steam games marked as installed are listed, by name.
  for (const tracker::SteamGame& game : report.steam_games) {
    if (game.installed)
      preflight.installed_games.push_back(game.name);
  }
  preflight.job_file_count = report.jobs.total_files;
  return preflight;
}

nlohmann::ordered_json to_json(const DiagnosticPreflight& preflight) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["rovendal_detected"] = preflight.rovendal_detected;
  // or_null writes an absent value as JSON null, so every key is always present.
  object["game_name"] = or_null(preflight.game_name);
  object["rovendal_log_age_minutes"] = or_null(preflight.rovendal_log_age_minutes);
  object["game_log_age_minutes"] = or_null(preflight.game_log_age_minutes);
  object["logs_stale"] = preflight.logs_stale;
  // The limit comes from the struct's default, kFreshnessLimitMinutes, not from the report.
  object["freshness_limit_minutes"] = preflight.freshness_limit_minutes;
  object["games_running"] = preflight.games_running;
  object["installed_games"] = preflight.installed_games;
  object["job_file_count"] = preflight.job_file_count;
  return object;
}

Result<DiagnosticPreflight> get_diagnostic_preflight(platform::Machine& machine,
                                                     const NetworkConfig& network, Tasks& tasks) {
  Result<DiagnosticPreflight> summary = run_blocking<DiagnosticPreflight>(
      tasks, [&machine, &network]() -> Result<DiagnosticPreflight> {
        const DiagnosticEnvironment environment = diagnostic_environment(machine, network);
        const DiagnosticReport report = collect_diagnostics(machine, environment);
        return summarize_preflight(report, environment);
      });
  // The failure is written to the error log under "check diagnostic logs", and the logged text
  // becomes the returned error.
  if (!summary.ok())
    return Error(services::log_error(machine, "check diagnostic logs", summary.error()));
  return summary;
}

}  // namespace rovendal::diagnostics
