/*
 * Builds a DiagnosticReport for a tracker problem by checking, in a fixed order, the tracker log,
 * the Steam install and account, the ETS2 and ATS installs, and one game log. Each step writes
 * facts into the shared report and appends plain-text failures or warnings. Order matters: the
 * tracker log analysis fills report.rovendal, which later steps use to choose the game log and its
 * checks, and detect_steam_games must fill report.steam_games before any step indexes it with
 * game_index. Only one game log, the primary, is read and checked; the others are only listed.
 */
#include "diagnostics/collection/collect_diagnostics.h"

#include <algorithm>

#include <re2/re2.h>

#include "base/unicode.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "diagnostics/collection/diagnostic_patterns.h"
#include "diagnostics/collection/job_inventory.h"
#include "diagnostics/collection/log_markers.h"
#include "diagnostics/collection/log_reading.h"
#include "diagnostics/collection/mod_inventory.h"
#include "diagnostics/collection/steam_account.h"
#include "diagnostics/collection/tracker_log_analysis.h"
#include "diagnostics/collection/tracker_settings_facts.h"
#include "files/entry_checks.h"
#include "tracker/games/game_folder.h"
#include "tracker/games/path_key.h"
#include "tracker/games/steam_game.h"
#include "tracker/games/supported_game.h"

namespace rovendal::diagnostics {

namespace {

using tracker::SupportedGame;

// Case-insensitive. Captures the user name lazily (it is trimmed later) and a 17-digit Steam ID.
// RE2's "." stops at a newline, so a match stays on one line. The static local is compiled once.
const re2::RE2& game_identity_user_pattern() {
  static const auto pattern =
      compile_diagnostic_pattern(R"((?i)Steam connected\s*-\s*User:\s*(.*?)\s*\(ID:\s*(\d{17})\))");
  return *pattern;
}

// A fallback form that yields only the 17-digit Steam ID from a line tagged "[ROVENDAL]".
const re2::RE2& game_identity_api_pattern() {
  static const auto pattern =
      compile_diagnostic_pattern(R"((?i)\[ROVENDAL\].*?ApiManager:\s*Steam ID:\s*(\d{17}))");
  return *pattern;
}

struct GameLogCandidate {
  platform::WinPath path;
  SupportedGame game;
  std::int64_t written = 0;
};

// report.steam_games gets one entry per kSupportedGames element in that order, so this index
// relies on ets2 being listed first and on there being two games.
std::size_t game_index(SupportedGame game) {
  return game == SupportedGame::ets2 ? 0 : 1;
}

const std::optional<platform::WinPath>& environment_log(const DiagnosticEnvironment& environment,
                                                        SupportedGame game) {
  return game == SupportedGame::ets2 ? environment.ets2_game_log : environment.ats_game_log;
}

const std::optional<platform::WinPath>& environment_folder(const DiagnosticEnvironment& environment,
                                                           SupportedGame game) {
  return game == SupportedGame::ets2 ? environment.ets2_game_folder : environment.ats_game_folder;
}

void find_steam(platform::Machine& machine, const DiagnosticEnvironment& environment,
                DiagnosticReport& report) {
  platform::FileSystem& files = machine.files();
  // The first root that exists as a directory wins, so the order of steam_roots sets the priority.
  for (const platform::WinPath& root : environment.steam_roots) {
    if (is_directory(files, root)) {
      report.steam_root = root;
      break;
    }
  }
  // Without a root, the library folders and the account stay unset for all later steps.
  if (!report.steam_root) {
    report.failures.push_back("Steam was not detected");
    return;
  }
  report.steam_library_folders = tracker::steam_libraries(files, *report.steam_root);
  report.steam_account =
      identify_steam_account(files, *report.steam_root, environment.active_user, report);
}

void detect_steam_games(platform::FileSystem& files, const DiagnosticEnvironment& environment,
                        DiagnosticReport& report) {
  for (SupportedGame game : tracker::kSupportedGames) {
    tracker::SteamGame found =
        tracker::detect_steam_game(files, game, report.steam_library_folders);
    const std::optional<platform::WinPath>& folder = environment_folder(environment, game);
    // If Steam did not report the game but the environment names an existing install folder, the
    // game counts as installed "by installer". Its executable path is derived from that folder and
    // checked for existence separately.
    if (!found.installed && folder && is_directory(files, *folder)) {
      const platform::WinPath executable = tracker::game_executable_path(game, *folder);
      found.installed = true;
      found.install_path = utf8_lossy(folder->text());
      found.executable_path = utf8_lossy(executable.text());
      found.executable_found = is_regular_file(files, executable);
      found.detected_by = "installer";
    }
    report.steam_games.push_back(std::move(found));
  }
  // Fails only when no supported game is installed at all.
  if (std::none_of(report.steam_games.begin(), report.steam_games.end(),
                   [](const tracker::SteamGame& game) { return game.installed; })) {
    report.failures.push_back("ETS2 or ATS installation was not detected");
  }
}

std::vector<GameLogCandidate> game_log_candidates(platform::FileSystem& files,
                                                  const DiagnosticEnvironment& environment) {
  std::vector<GameLogCandidate> candidates;
  for (SupportedGame game : tracker::kSupportedGames) {
    const std::optional<platform::WinPath>& log = environment_log(environment, game);
    if (!log)
      continue;
    // Only entries whose metadata reads as a regular file become candidates; a missing or
    // unreadable log is skipped silently.
    Result<platform::Metadata> metadata = files.metadata(*log, true);
    if (metadata.ok() && metadata->type == platform::EntryType::file)
      candidates.push_back(GameLogCandidate{*log, game, metadata->modified_unix_seconds});
  }
  // Newest first. Being stable, equal timestamps keep the kSupportedGames order.
  std::stable_sort(
      candidates.begin(), candidates.end(),
      [](const GameLogCandidate& a, const GameLogCandidate& b) { return a.written > b.written; });
  return candidates;
}

std::optional<GameLogCandidate> primary_game_log(const std::vector<GameLogCandidate>& candidates,
                                                 const DiagnosticReport& report) {
  if (candidates.empty())
    return std::nullopt;
  // A v2 tracker that records its game prefers that game's log. The recorded ID is trimmed and
  // lower-cased before it is compared, and the newest log is the fallback when nothing matches.
  if (report.rovendal && report.rovendal->generation == "v2" && report.rovendal->game_id) {
    const std::string wanted =
        to_lower_unicode(trim_unicode_white_space(*report.rovendal->game_id));
    for (const GameLogCandidate& candidate : candidates) {
      if (tracker::game_facts(candidate.game).tracker_game_id == wanted)
        return candidate;
    }
  }
  return candidates.front();
}

void list_game_logs(platform::FileSystem& files, const DiagnosticEnvironment& environment,
                    DiagnosticReport& report) {
  // Lists every existing game log, primary or not, each under the relative name
  // "Game/<name>/game.log.txt" with its age against the report time.
  for (SupportedGame game : tracker::kSupportedGames) {
    const std::optional<platform::WinPath>& log = environment_log(environment, game);
    if (!log || !is_regular_file(files, *log))
      continue;
    const std::string name(tracker::game_facts(game).name);
    report.game_logs.push_back(GameLogEntry{name, *log, "Game/" + name + "/game.log.txt",
                                            file_age_minutes(files, *log, report.generated_at)});
  }
}

// Reads the primary game log and fills the game facts; answers the log's text, or nothing when it
// could not be read.
std::optional<std::string> read_primary_game_log(platform::FileSystem& files,
                                                 const GameLogCandidate& primary,
                                                 DiagnosticReport& report) {
  // Only a tail of the log is read; truncated is carried into the facts.
  Result<TextTail> tail = read_log_tail(files, primary.path);
  if (!tail.ok()) {
    report.failures.push_back("Game diagnostic log could not be read");
    return std::nullopt;
  }
  // The install facts come from the Steam detection entry of the same game, including the
  // installer fallback.
  const tracker::SteamGame& steam_game = report.steam_games[game_index(primary.game)];
  GameFacts facts;
  facts.type = steam_game.id;
  facts.name = steam_game.name;
  facts.steam_app_id = steam_game.app_id;
  facts.steam_build_id = steam_game.build_id;
  facts.installation_path = steam_game.install_path;
  facts.executable = steam_game.executable_path;
  facts.log_path = primary.path;
  facts.log_age_minutes = file_age_minutes(files, primary.path, report.generated_at);
  facts.log_truncated = tail->truncated;
  report.game = std::move(facts);
  return std::move(tail->text);
}

// Each comparison runs only when both of its identities exist, and leaves its match flag unset
// otherwise. A tracker log that was analysed but yielded no identity is a failure of its own.
void cross_check_identities(DiagnosticReport& report) {
  const auto& account = report.steam_account;
  if (account && report.tracker_identity) {
    report.steam_matches_rovendal_log = account->steam_id == report.tracker_identity->steam_id;
    if (!*report.steam_matches_rovendal_log)
      report.failures.push_back("Steam account does not match the Rovendal log");
  } else if (account && report.rovendal) {
    report.failures.push_back("Rovendal log does not contain a Steam identity");
  }
  if (account && report.game_identity) {
    report.steam_matches_game_log = account->steam_id == report.game_identity->steam_id;
    if (!*report.steam_matches_game_log)
      report.failures.push_back("Steam account does not match game.log.txt");
  }
  if (report.tracker_identity && report.game_identity) {
    report.rovendal_matches_game_log =
        report.tracker_identity->steam_id == report.game_identity->steam_id;
    if (!*report.rovendal_matches_game_log)
      report.failures.push_back("Rovendal and game logs belong to different Steam accounts");
  }
}

void check_executable(std::string_view text, const tracker::SteamGame& steam_game,
                      DiagnosticReport& report) {
  report.game_log_executable = game_log_executable(text, steam_game.executable_name);
  if (report.game_log_executable && steam_game.executable_path) {
    // Paths are compared through normalize_path_key, not byte for byte. With no executable found
    // in the log, or no known Steam path, the flag stays unset.
    report.executable_matches_steam = tracker::normalize_path_key(*report.game_log_executable) ==
                                      tracker::normalize_path_key(*steam_game.executable_path);
    if (!*report.executable_matches_steam)
      report.failures.push_back("game.log.txt was produced by an unexpected game executable");
  }
  report.game_version = first_capture(text, log_marker(Marker::game_version));
}

void check_plugin(std::string_view text, DiagnosticReport& report) {
  PluginFacts& plugin = report.plugin;
  // Each marker sets its flag. A missing marker is a failure, except the shutdown marker, which
  // only warns.
  plugin.loaded = matches(text, log_marker(Marker::plugin_library_loaded));
  plugin.version = first_capture(text, log_marker(Marker::plugin_version));
  plugin.initialization_complete =
      matches(text, log_marker(Marker::plugin_initialization_complete));
  plugin.loaded_successfully = matches(text, log_marker(Marker::plugin_loaded_successfully));
  plugin.api_authenticated = matches(text, log_marker(Marker::api_authenticated));
  plugin.online_mode = matches(text, log_marker(Marker::online_mode));
  plugin.clean_shutdown = matches(text, log_marker(Marker::plugin_unloaded));
  if (!*plugin.loaded)
    report.failures.push_back("Rovendal DLL was not loaded by the game");
  if (!*plugin.initialization_complete)
    report.failures.push_back("Rovendal initialization did not complete");
  if (!*plugin.loaded_successfully)
    report.failures.push_back("Rovendal plugin did not report successful initialization");
  if (!*plugin.api_authenticated)
    report.failures.push_back("Rovendal API authentication did not succeed");
  if (!*plugin.online_mode)
    report.failures.push_back("Rovendal did not enter ONLINE MODE");
  if (!*plugin.clean_shutdown)
    report.warnings.push_back("Rovendal plugin did not report a clean shutdown");
}

// An unknown age never counts as stale.
bool is_stale(const std::optional<double>& age) {
  return age && *age > kFreshnessLimitMinutes;
}

}  // namespace

std::optional<LogIdentity> game_log_identity(std::string_view log_text) {
  // The user-and-ID form is tried first because it also yields a name; the API form gives the ID
  // alone. Only the first match of each is used.
  if (auto found = first_match(log_text, game_identity_user_pattern()))
    return LogIdentity{found->second, std::string(trim_unicode_white_space(found->first))};
  if (auto found = first_match(log_text, game_identity_api_pattern()))
    return LogIdentity{found->first, std::nullopt};
  return std::nullopt;
}

std::optional<std::string> game_log_executable(std::string_view log_text,
                                               std::string_view executable_name) {
  // The capture runs from the first character after the blanks up to and including the escaped
  // executable name, which must be followed by white space or the end of the text. Being lazy, it
  // ends at the first place where a separator and the name appear.
  const std::string pattern_text =
      R"((?i)Command line:\s+(.+?[\\/])" +
      re2::RE2::QuoteMeta(re2::StringPiece(executable_name.data(), executable_name.size())) +
      R"()(?:\s|$))";
  re2::RE2::Options options;
  // The pattern is built at run time, so a failure to compile is answered with nothing, without a
  // log entry.
  options.set_log_errors(false);
  const re2::RE2 pattern(with_unicode_classes(pattern_text), options);
  if (!pattern.ok())
    return std::nullopt;
  std::optional<CaptureGroups> found = first_match(log_text, pattern);
  if (!found)
    return std::nullopt;
  std::string_view path = trim_unicode_white_space(found->first);
  // The capture starts right after the blanks, so the opening quote of a quoted path lands in it
  // and is stripped here.
  while (!path.empty() && path.front() == '"')
    path.remove_prefix(1);
  while (!path.empty() && path.back() == '"')
    path.remove_suffix(1);
  return std::string(path);
}

DiagnosticReport collect_diagnostics(platform::Machine& machine,
                                     const DiagnosticEnvironment& environment) {
  platform::FileSystem& files = machine.files();
  DiagnosticReport report;
  report.generated_at = from_unix_seconds(machine.clock().unix_seconds());
  // Runs first because report.rovendal, which it fills, is read by primary_game_log, the stale
  // check, cross_check_identities and the v1 plugin check.
  analyze_tracker_log(files, environment, report.generated_at, report);
  find_steam(machine, environment, report);
  detect_steam_games(files, environment, report);

  const std::vector<GameLogCandidate> candidates = game_log_candidates(files, environment);
  const std::optional<GameLogCandidate> primary = primary_game_log(candidates, report);
  list_game_logs(files, environment, report);
  // The primary game log's text lives until its last fact is read (the tracker log's is gone by
  // then), so that the collection holds one log's text at a time.
  std::optional<std::string> game_text;
  if (primary)
    game_text = read_primary_game_log(files, *primary, report);
  else
    report.failures.push_back("game.log.txt was not found");
  // report.game is set only when the read succeeded, so primary_read also guards every use of
  // report.game below.
  const bool primary_read = game_text.has_value();

  report.tracker_log_stale = report.rovendal && is_stale(report.rovendal->log_age_minutes);
  report.game_log_stale = primary_read && is_stale(report.game->log_age_minutes);
  if (primary_read)
    report.game_identity = game_log_identity(*game_text);
  // Runs even without a game log, so the Steam account is still compared with the tracker
  // identity.
  cross_check_identities(report);
  if (primary_read) {
    const tracker::SteamGame& steam_game = report.steam_games[game_index(primary->game)];
    check_executable(*game_text, steam_game, report);
    // Plugin markers are checked only for a v1 tracker.
    if (report.rovendal && report.rovendal->generation == "v1")
      check_plugin(*game_text, report);
  }
  // Every issue gathered so far becomes a "code: description" warning. Warnings that
  // collect_job_inventory adds come after these.
  for (const DiagnosticIssue& issue : report.issues)
    report.warnings.push_back(issue.code + ": " + issue.description);
  if (primary_read) {
    report.mods = collect_mod_inventory(files, *game_text, primary->path,
                                        report.steam_games[game_index(primary->game)]);
  }
  // Frees the game log text before the job inventory runs.
  game_text.reset();
  report.jobs = collect_job_inventory(files, environment, report.steam_games, report.warnings);
  // Settings are read only when the environment names a settings file.
  if (environment.tracker_settings_path) {
    report.tracker_settings =
        read_tracker_settings_facts(files, *environment.tracker_settings_path);
  }
  return report;
}

}  // namespace rovendal::diagnostics
