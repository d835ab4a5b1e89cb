#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/collection/diagnostic_time.h"
#include "platform/win_path.h"
#include "tracker/games/steam_game.h"
#include "tracker_settings/tracker_settings.h"

namespace rovendal::diagnostics {

// What the tracker's own log says. The log's text is not kept: the package reads the log's tail
// again, a piece at a time, so that a collection never holds more than one log at once.
struct TrackerLogFacts {
  std::string generation;  // "v2" or "v1"
  platform::WinPath installation_path;
  platform::WinPath log_path;
  std::string log_file_name;  // "rovendal.log" or "last.log.txt"
  bool log_read = false;      // whether the analysis could read the log's text
  bool log_truncated = false;
  std::optional<double> log_age_minutes;
  std::optional<std::string> version;
  std::optional<std::string> game_id;
  bool loaded_successfully = false;
  bool authenticated = false;
  std::vector<std::string> companies;
  std::optional<bool> clean_shutdown;
};

// A Steam account named by a log.
struct LogIdentity {
  std::string steam_id;  // 17 digits
  std::optional<std::string> username;
};

struct SteamAccountFacts {
  std::string steam_id;
  std::optional<std::string> account_name;
  std::optional<std::string> display_name;
  std::string user_source;  // "Steam Active User" or "Steam Most Recent User"
};

// The tracker's settings file and what the settings reader made of it.
struct TrackerSettingsFacts {
  platform::WinPath path;
  tracker_settings::LoadedTrackerSettings loaded;
};

// The primary game log and the game it belongs to; as for the tracker's log, its text is not kept.
struct GameFacts {
  std::string type;
  std::string name;
  std::string steam_app_id;
  std::optional<std::string> steam_build_id;
  std::optional<std::string> installation_path;
  std::optional<std::string> executable;
  platform::WinPath log_path;
  std::optional<double> log_age_minutes;
  bool log_truncated = false;
};

struct GameLogEntry {
  std::string game;
  platform::WinPath path;
  std::string archive_path;  // "Game/{game}/game.log.txt"
  std::optional<double> age_minutes;
};

struct PluginFacts {
  std::optional<bool> loaded;
  std::optional<std::string> version;
  std::optional<bool> initialization_complete;
  std::optional<bool> loaded_successfully;
  std::optional<bool> api_authenticated;
  std::optional<bool> online_mode;
  std::optional<bool> clean_shutdown;
};

struct ModItem {
  std::string name;
  std::string path;
  std::string source;  // "mounted_scs", "local_mod_folder" or "local_mod_file"
  bool operator==(const ModItem&) const = default;
};

struct WorkshopItem {
  std::string workshop_id;
  std::string path;
  std::string source = "steam_workshop";
  bool operator==(const WorkshopItem&) const = default;
};

struct ModFacts {
  std::optional<std::uint32_t> active_count;
  std::optional<std::uint32_t> active_local;
  std::optional<std::uint32_t> active_workshop;
  std::vector<ModItem> mounted_non_dlc_scs;
  std::vector<ModItem> local_mods;
  std::vector<WorkshopItem> workshop_items;
  std::vector<ModItem> possibly_relevant;
  // How many entries each list left out once it was full.
  std::uint64_t mounted_left_out = 0;
  std::uint64_t local_mods_left_out = 0;
  std::uint64_t workshop_items_left_out = 0;
};

struct DiagnosticIssue {
  std::string code;
  std::string severity;
  std::string description;
  std::optional<std::uint16_t> http_status;
  std::vector<std::string> blank_name_fields;
  bool api_brand_null = false;
  bool possible_mod_related = false;
};

struct JobBucket {
  std::string bucket;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

struct JobFile {
  std::string archive_path;
  std::string relative_path;
  std::string bucket;
  platform::WinPath source_path;
  std::uint64_t size = 0;
  std::optional<std::string> modified;
  std::optional<SystemTime> modified_time;
};

struct SkippedEntry {
  std::string path;
  std::string reason;
};

struct JobLocation {
  std::string game;
  std::string game_root;
  std::string jobs_directory;
  std::string archive_directory;
  bool exists = false;
  std::vector<JobBucket> buckets;
  std::vector<JobFile> files;
};

struct JobInventory {
  std::vector<JobLocation> locations;
  std::vector<SkippedEntry> skipped;
  std::uint64_t total_files = 0;
  std::uint64_t total_bytes = 0;
  // Skipped entries beyond the list's cap: counted, not listed.
  std::uint64_t skipped_left_out = 0;
  std::uint64_t skipped_count() const { return skipped.size() + skipped_left_out; }
};

// Everything one collection learns, and the failures and warnings that follow from it.
struct DiagnosticReport {
  std::optional<TrackerLogFacts> rovendal;
  std::optional<LogIdentity> tracker_identity;
  std::optional<platform::WinPath> steam_root;
  std::vector<platform::WinPath> steam_library_folders;
  std::optional<SteamAccountFacts> steam_account;
  std::vector<tracker::SteamGame> steam_games;  // exactly two: ETS2, then ATS
  std::optional<GameFacts> game;
  std::optional<LogIdentity> game_identity;
  std::optional<std::string> game_log_executable;
  std::optional<std::string> game_version;
  std::optional<bool> executable_matches_steam;
  std::vector<GameLogEntry> game_logs;
  std::optional<TrackerSettingsFacts> tracker_settings;
  std::optional<bool> steam_matches_rovendal_log;
  std::optional<bool> steam_matches_game_log;
  std::optional<bool> rovendal_matches_game_log;
  PluginFacts plugin;
  ModFacts mods;
  JobInventory jobs;
  std::vector<DiagnosticIssue> issues;
  std::vector<std::string> failures;
  std::vector<std::string> warnings;
  bool tracker_log_stale = false;
  bool game_log_stale = false;
  SystemTime generated_at;
};

// The freshness limit of the logs, in minutes.
inline constexpr double kFreshnessLimitMinutes = 20.0;

// "FAIL" with failures, else "WARNING" with warnings, else "PASS".
std::string overall_result(const std::vector<std::string>& failures,
                           const std::vector<std::string>& warnings);

}  // namespace rovendal::diagnostics
