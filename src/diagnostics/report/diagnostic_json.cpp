#include "diagnostics/report/diagnostic_json.h"

#include <algorithm>
#include <cctype>

#include "base/json_writer.h"
#include "base/utf8.h"
#include "diagnostics/redaction/redaction.h"

namespace rovendal::diagnostics {

namespace {

using Json = nlohmann::ordered_json;

std::string lossy(const platform::WinPath& path) {
  return utf8_lossy(path.text());
}

Json text_list(const std::vector<std::string>& texts) {
  Json list = Json::array();
  for (const std::string& text : texts)
    list.push_back(text);
  return list;
}

Json installer_json(const InstallerFacts& installer, const platform::WinPath& destination) {
  Json object = Json::object();
  object["version"] = installer.version;
  object["platform"] = installer.platform_name;
  object["tracker_installed_version"] = or_null(installer.installed_version);
  object["tracker_installed_branch"] = or_null(installer.installed_branch);
  object["games_running"] = text_list(installer.games_running);
  object["saved_to"] = lossy(destination);
  return object;
}

Json tracker_json(const std::optional<TrackerLogFacts>& facts) {
  Json object = Json::object();
  object["generation"] = facts ? Json(facts->generation) : Json(nullptr);
  object["installation_path"] = facts ? Json(lossy(facts->installation_path)) : Json(nullptr);
  object["version"] = facts ? or_null(facts->version) : Json(nullptr);
  object["game_id"] = facts ? or_null(facts->game_id) : Json(nullptr);
  object["log_path"] = facts ? Json(lossy(facts->log_path)) : Json(nullptr);
  object["log_age_minutes"] = facts ? or_null(facts->log_age_minutes) : Json(nullptr);
  object["log_truncated"] = facts && facts->log_truncated;
  object["authenticated"] = facts && facts->authenticated;
  object["loaded_successfully"] = facts && facts->loaded_successfully;
  object["companies"] = facts ? text_list(facts->companies) : Json::array();
  object["clean_shutdown"] = facts ? or_null(facts->clean_shutdown) : Json(nullptr);
  return object;
}

Json steam_json(const DiagnosticReport& report) {
  const auto& account = report.steam_account;
  Json object = Json::object();
  object["installation_path"] = report.steam_root ? Json(lossy(*report.steam_root)) : Json(nullptr);
  Json libraries = Json::array();
  for (const platform::WinPath& library : report.steam_library_folders)
    libraries.push_back(lossy(library));
  object["libraries"] = std::move(libraries);
  object["steam_id"] = account ? Json(account->steam_id) : Json(nullptr);
  object["account_name"] = account ? or_null(account->account_name) : Json(nullptr);
  object["display_name"] = account ? or_null(account->display_name) : Json(nullptr);
  object["user_source"] = account ? Json(account->user_source) : Json(nullptr);
  Json games = Json::object();
  games["ets2"] =
      report.steam_games.size() > 0 ? steam_game_json(report.steam_games[0]) : Json(nullptr);
  games["ats"] =
      report.steam_games.size() > 1 ? steam_game_json(report.steam_games[1]) : Json(nullptr);
  object["games"] = std::move(games);
  return object;
}

Json game_json(const DiagnosticReport& report) {
  const auto& game = report.game;
  Json object = Json::object();
  object["type"] = game ? Json(game->type) : Json(nullptr);
  object["name"] = game ? Json(game->name) : Json(nullptr);
  object["steam_app_id"] = game ? Json(game->steam_app_id) : Json(nullptr);
  object["steam_build_id"] = game ? or_null(game->steam_build_id) : Json(nullptr);
  object["installation_path"] = game ? or_null(game->installation_path) : Json(nullptr);
  object["executable"] = game ? or_null(game->executable) : Json(nullptr);
  object["log_executable"] = or_null(report.game_log_executable);
  object["executable_matches_steam"] = or_null(report.executable_matches_steam);
  object["version"] = or_null(report.game_version);
  object["log_path"] = game ? Json(lossy(game->log_path)) : Json(nullptr);
  object["log_age_minutes"] = game ? or_null(game->log_age_minutes) : Json(nullptr);
  object["log_truncated"] = game && game->log_truncated;
  return object;
}

Json freshness_json(const DiagnosticReport& report, bool continue_with_stale_logs) {
  Json object = Json::object();
  object["freshness_limit_minutes"] = kFreshnessLimitMinutes;
  Json tracker = Json::object();
  tracker["age_minutes"] =
      report.rovendal ? or_null(report.rovendal->log_age_minutes) : Json(nullptr);
  tracker["stale"] = report.tracker_log_stale;
  object["rovendal"] = std::move(tracker);
  Json game = Json::object();
  game["age_minutes"] = report.game ? or_null(report.game->log_age_minutes) : Json(nullptr);
  game["stale"] = report.game_log_stale;
  object["game"] = std::move(game);
  object["stale_override"] = continue_with_stale_logs;
  return object;
}

Json game_logs_json(const std::vector<GameLogEntry>& logs) {
  Json list = Json::array();
  for (const GameLogEntry& log : logs) {
    Json object = Json::object();
    object["game"] = log.game;
    object["path"] = lossy(log.path);
    object["archive_path"] = log.archive_path;
    object["age_minutes"] = or_null(log.age_minutes);
    list.push_back(std::move(object));
  }
  return list;
}

Json switches_json(const tracker_settings::GameTrackerSettings& switches) {
  Json object = Json::object();
  object["overlay"] = switches.overlay;
  object["discord_rpc"] = switches.discord_rpc;
  return object;
}

Json tracker_settings_json(const std::optional<TrackerSettingsFacts>& settings) {
  Json object = Json::object();
  object["path"] = settings ? Json(lossy(settings->path)) : Json(nullptr);
  object["source"] =
      settings ? Json(tracker_settings::to_text(settings->loaded.source)) : Json(nullptr);
  object["detail"] = settings ? or_null(settings->loaded.problem) : Json(nullptr);
  object["ets2"] = settings ? switches_json(settings->loaded.settings.ets2) : Json(nullptr);
  object["ats"] = settings ? switches_json(settings->loaded.settings.ats) : Json(nullptr);
  return object;
}

Json identity_json(const DiagnosticReport& report) {
  Json local = Json::object();
  local["steam_id"] = report.steam_account ? Json(report.steam_account->steam_id) : Json(nullptr);
  local["display_name"] =
      report.steam_account ? or_null(report.steam_account->display_name) : Json(nullptr);

  const auto log_entry = [](const std::optional<LogIdentity>& identity) {
    Json entry = Json::object();
    entry["steam_id"] = identity ? Json(identity->steam_id) : Json(nullptr);
    entry["username"] = identity ? or_null(identity->username) : Json(nullptr);
    return entry;
  };
  Json verification = Json::object();
  verification["steam_matches_rovendal_log"] = or_null(report.steam_matches_rovendal_log);
  verification["steam_matches_game_log"] = or_null(report.steam_matches_game_log);
  verification["rovendal_matches_game_log"] = or_null(report.rovendal_matches_game_log);

  Json object = Json::object();
  object["local_steam"] = std::move(local);
  object["rovendal_log"] =
      log_entry(report.rovendal ? report.tracker_identity : std::optional<LogIdentity>());
  object["game_log"] = log_entry(report.game_identity);
  object["verification"] = std::move(verification);
  return object;
}

Json plugin_json(const PluginFacts& plugin) {
  Json object = Json::object();
  object["loaded"] = or_null(plugin.loaded);
  object["version"] = or_null(plugin.version);
  object["initialization_complete"] = or_null(plugin.initialization_complete);
  object["loaded_successfully"] = or_null(plugin.loaded_successfully);
  object["api_authenticated"] = or_null(plugin.api_authenticated);
  object["online_mode"] = or_null(plugin.online_mode);
  object["clean_shutdown"] = or_null(plugin.clean_shutdown);
  return object;
}

Json mod_list_json(const std::vector<ModItem>& items) {
  Json list = Json::array();
  for (const ModItem& item : items) {
    Json object = Json::object();
    object["name"] = item.name;
    object["path"] = item.path;
    object["source"] = item.source;
    list.push_back(std::move(object));
  }
  return list;
}

Json mods_json(const ModFacts& mods) {
  Json object = Json::object();
  object["active_count"] = or_null(mods.active_count);
  object["active_local"] = or_null(mods.active_local);
  object["active_workshop"] = or_null(mods.active_workshop);
  object["mounted_non_dlc_scs"] = mod_list_json(mods.mounted_non_dlc_scs);
  object["local_mods"] = mod_list_json(mods.local_mods);
  Json workshop = Json::array();
  for (const WorkshopItem& item : mods.workshop_items) {
    Json entry = Json::object();
    entry["workshop_id"] = item.workshop_id;
    entry["path"] = item.path;
    entry["source"] = item.source;
    workshop.push_back(std::move(entry));
  }
  object["workshop_items"] = std::move(workshop);
  object["possibly_relevant"] = mod_list_json(mods.possibly_relevant);
  // Only when a list was cut at its cap: how many items it leaves out.
  if (mods.mounted_left_out > 0)
    object["mounted_non_dlc_scs_not_listed"] = mods.mounted_left_out;
  if (mods.local_mods_left_out > 0)
    object["local_mods_not_listed"] = mods.local_mods_left_out;
  if (mods.workshop_items_left_out > 0)
    object["workshop_items_not_listed"] = mods.workshop_items_left_out;
  return object;
}

// The job files and their buckets keep their names, which are those of the package's entries and
// folders (the files are the user's own, stored under their own names); the other texts get the
// redaction the rest of the report gets.
Json jobs_json(const JobInventory& jobs) {
  Json locations = Json::array();
  for (const JobLocation& location : jobs.locations) {
    Json buckets = Json::array();
    for (const JobBucket& bucket : location.buckets) {
      Json entry = Json::object();
      entry["bucket"] = bucket.bucket;
      entry["files"] = bucket.files;
      entry["bytes"] = bucket.bytes;
      buckets.push_back(std::move(entry));
    }
    Json files = Json::array();
    for (const JobFile& file : location.files) {
      Json entry = Json::object();
      entry["archive_path"] = file.archive_path;
      entry["relative_path"] = file.relative_path;
      entry["bucket"] = file.bucket;
      entry["size"] = file.size;
      entry["modified"] = or_null(file.modified);
      files.push_back(std::move(entry));
    }
    Json object = Json::object();
    object["game"] = redact_secrets(location.game);
    object["game_root"] = redact_secrets(location.game_root);
    object["jobs_directory"] = redact_secrets(location.jobs_directory);
    object["archive_directory"] = location.archive_directory;
    object["exists"] = location.exists;
    object["buckets"] = std::move(buckets);
    object["files"] = std::move(files);
    locations.push_back(std::move(object));
  }
  Json skipped = Json::array();
  for (const SkippedEntry& entry : jobs.skipped) {
    Json object = Json::object();
    object["path"] = redact_secrets(entry.path);
    object["reason"] = redact_secrets(entry.reason);
    skipped.push_back(std::move(object));
  }
  Json object = Json::object();
  object["locations"] = std::move(locations);
  object["total_files"] = jobs.total_files;
  object["total_bytes"] = jobs.total_bytes;
  object["skipped"] = std::move(skipped);
  // Only when the list was cut at its cap: how many skipped entries it leaves out.
  if (jobs.skipped_left_out > 0)
    object["skipped_not_listed"] = jobs.skipped_left_out;
  return object;
}

Json issues_json(const std::vector<DiagnosticIssue>& issues) {
  Json list = Json::array();
  for (const DiagnosticIssue& issue : issues) {
    Json object = Json::object();
    object["code"] = issue.code;
    object["severity"] = issue.severity;
    object["description"] = issue.description;
    object["http_status"] = or_null(issue.http_status);
    object["blank_name_fields"] = text_list(issue.blank_name_fields);
    object["api_brand_null"] = issue.api_brand_null;
    object["possible_mod_related"] = issue.possible_mod_related;
    list.push_back(std::move(object));
  }
  return list;
}

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Texts copied from a log (a version, a user name, blank field names...) get the redaction the logs
// get, and so does every other text but the job files' names, so that no secret reaches the
// package through the report.
void redact_texts(Json& value) {
  if (value.is_string()) {
    std::string& text = value.get_ref<std::string&>();
    text = redact_secrets(std::move(text));
  } else if (value.is_structured()) {
    for (Json& element : value)
      redact_texts(element);
  }
}

}  // namespace

Json steam_game_json(const tracker::SteamGame& game) {
  Json object = Json::object();
  object["Id"] = game.id;
  object["Name"] = game.name;
  object["AppId"] = game.app_id;
  object["ExecutableName"] = game.executable_name;
  object["RovendalGameId"] = game.rovendal_game_id;
  object["Installed"] = game.installed;
  object["LibraryPath"] = or_null(game.library_path);
  object["InstallPath"] = or_null(game.install_path);
  object["ExecutablePath"] = or_null(game.executable_path);
  object["ExecutableFound"] = game.executable_found;
  object["ManifestPath"] = or_null(game.manifest_path);
  object["BuildId"] = or_null(game.build_id);
  object["StateFlags"] = or_null(game.state_flags);
  object["DetectedBy"] = or_null(game.detected_by);
  return object;
}

Json diagnostic_json(const DiagnosticReport& report, const InstallerFacts& installer,
                     const platform::WinPath& destination, bool continue_with_stale_logs) {
  Json document = Json::object();
  document["diagnostic_version"] = "2.0";
  document["generated_by"] = "Rovendal Installer";
  const std::optional<platform::WinPath> folder = destination.parent();
  document["diagnostics_folder"] = folder ? Json(lossy(*folder)) : Json(nullptr);
  document["generated_at"] = format_utc_timestamp(report.generated_at);
  document["result"] = lower_ascii(overall_result(report.failures, report.warnings));
  document["installer"] = installer_json(installer, destination);
  document["rovendal"] = tracker_json(report.rovendal);
  document["steam"] = steam_json(report);
  document["game"] = game_json(report);
  document["logs"] = freshness_json(report, continue_with_stale_logs);
  document["game_logs"] = game_logs_json(report.game_logs);
  document["tracker_settings"] = tracker_settings_json(report.tracker_settings);
  document["identity"] = identity_json(report);
  document["plugin"] = plugin_json(report.plugin);
  document["mods"] = mods_json(report.mods);
  document["jobs"] = nullptr;  // in its place now, filled after the redaction
  document["issues"] = issues_json(report.issues);
  document["failures"] = text_list(report.failures);
  document["warnings"] = text_list(report.warnings);
  redact_texts(document);
  document["jobs"] = jobs_json(report.jobs);
  return document;
}

std::string write_diagnostic_json(const DiagnosticReport& report, const InstallerFacts& installer,
                                  const platform::WinPath& destination,
                                  bool continue_with_stale_logs) {
  return write_json(diagnostic_json(report, installer, destination, continue_with_stale_logs),
                    JsonStyle::pretty);
}

std::string overall_result(const std::vector<std::string>& failures,
                           const std::vector<std::string>& warnings) {
  if (!failures.empty())
    return "FAIL";
  if (!warnings.empty())
    return "WARNING";
  return "PASS";
}

}  // namespace rovendal::diagnostics
