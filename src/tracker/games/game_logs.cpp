/*
 * Finds, saves and forgets the path of each supported game's log file, keyed by the tracker's game
 * id. A two-row table supplies each game's registry value name, environment variable name and
 * start-up marker. Lookup prefers the path saved in the settings key, then falls back to the
 * game's folder under the user's Documents folder. Saving checks the file's name, existence and
 * marker before writing the same text to the settings key, the user's environment key and the
 * process environment. Forgetting clears all three, and a missing registry value counts as already
 * forgotten.
 */
#include "tracker/games/game_logs.h"

#include <array>

#include "base/unicode.h"
#include "base/utf8.h"
#include "files/entry_checks.h"
#include "files/file_chunks.h"
#include "files/path_rules.h"
#include "tracker/games/supported_game.h"
#include "tracker/registry_keys.h"

namespace rovendal::tracker {

namespace {

// One row per supported game; every field is a view of a literal or an enum value, so the whole
// table can be constexpr.
struct GameLogFacts {
  std::string_view tracker_game_id;
  std::string_view registry_value;        // in the settings key
  std::string_view environment_variable;  // published for the tracker
  std::string_view marker;                // what the game writes near the start of its log
  SupportedGame game;
};

constexpr std::array<GameLogFacts, 2> kGameLogFacts = {{
    {"eut2", "ETS2LogPath", "ROVENDAL_ETS2_GAME_LOG", "Euro Truck Simulator 2 init",
     SupportedGame::ets2},
    {"ats", "ATSLogPath", "ROVENDAL_ATS_GAME_LOG", "American Truck Simulator init",
     SupportedGame::ats},
}};

constexpr std::string_view kLogFileName = "game.log.txt";
// 2 * 1024 * 1024 = 2,097,152 bytes: only this head of the log is read when looking for the
// marker, so a very long log costs at most that much memory.
constexpr std::uint64_t kMarkerSearchLimit = 2 * 1024 * 1024;

// Linear, case-sensitive match on the id. An unknown id gives nullptr, which game_log_path turns
// into "not-found" and the other entry points turn into an error through required_log_facts.
const GameLogFacts* log_facts(std::string_view tracker_game_id) {
  for (const GameLogFacts& facts : kGameLogFacts) {
    if (facts.tracker_game_id == tracker_game_id)
      return &facts;
  }
  return nullptr;
}

Result<const GameLogFacts*> required_log_facts(std::string_view tracker_game_id) {
  const GameLogFacts* facts = log_facts(tracker_game_id);
  if (facts == nullptr)
    return Error("Unsupported game identifier");
  return facts;
}

GameLogPath not_found() {
  return GameLogPath{std::nullopt, "not-found", false};
}

// Folds only 'A'..'Z'. Every other byte, including UTF-8 multi-byte sequences, must match exactly,
// so "GAME.LOG.TXT" matches but a name differing only in non-ASCII letter case does not.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

// A path without a file name part fails, and a name that is not valid UTF-8 fails before any
// comparison.
bool is_log_file_name(const platform::WinPath& path) {
  std::optional<std::string> name = path.file_name();
  return name && is_valid_utf8(*name) && equals_ignoring_ascii_case(*name, kLogFileName);
}

// The shell folders' "Personal" value wins when it holds anything besides white space. Otherwise
// USERPROFILE joined with "Documents" is used, and when neither exists the result is nullopt.
std::optional<platform::WinPath> documents_folder(platform::Machine& machine) {
  std::optional<std::string> personal = read_registry_text(
      machine.registry(), platform::Hive::current_user, kShellFoldersKey, "Personal");
  if (personal && !trim_unicode_white_space(*personal).empty()) {
    return platform::WinPath(*personal);
  }
  std::optional<std::string> profile = machine.environment().get("USERPROFILE");
  if (!profile)
    return std::nullopt;
  return platform::WinPath(*profile).join("Documents");
}

// Open and read failures come back as errors rather than false, so a caller can tell an unreadable
// file from one that lacks the marker. The marker test is a plain byte substring search.
Result<bool> holds_marker(platform::FileSystem& files, const platform::WinPath& path,
                          std::string_view marker) {
  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<platform::File> file,
                            files.open(path, platform::OpenMode::read));
  ROVENDAL_ASSIGN_OR_RETURN(std::string head, read_up_to(*file, kMarkerSearchLimit));
  return head.find(marker) != std::string::npos;
}

bool is_missing(const Error& error) {
  return error.has_kind(ErrorKind::not_found);
}

}  // namespace

nlohmann::ordered_json to_json(const GameLogPath& log) {
  nlohmann::ordered_json json;
  // A missing path is written as JSON null, so the "path" key is always present.
  json["path"] = log.path ? nlohmann::ordered_json(*log.path) : nlohmann::ordered_json(nullptr);
  json["source"] = log.source;
  json["exists"] = log.exists;
  return json;
}

GameLogPath game_log_path(platform::Machine& machine, std::string_view tracker_game_id) {
  const GameLogFacts* facts = log_facts(tracker_game_id);
  if (facts == nullptr)
    return not_found();

  // A saved value is answered even when its file has since vanished; source is then "custom" and
  // exists is false.
  std::optional<std::string> saved = read_registry_text(
      machine.registry(), platform::Hive::current_user, kSettingsKey, facts->registry_value);
  if (saved) {
    std::string path = display_path(*saved);
    const bool exists = is_regular_file(machine.files(), platform::WinPath(path));
    return GameLogPath{std::move(path), "custom", exists};
  }

  std::optional<platform::WinPath> documents = documents_folder(machine);
  if (!documents)
    return not_found();
  // The automatic candidate is Documents\<game name>\game.log.txt. If it is not a regular file the
  // answer is "not-found", never "automatic" with exists false.
  const platform::WinPath candidate =
      documents->join(game_facts(facts->game).name).join(kLogFileName);
  if (!is_regular_file(machine.files(), candidate))
    return not_found();
  return GameLogPath{utf8_lossy(candidate.text()), "automatic", true};
}

Result<void> save_game_log_path(platform::Machine& machine, std::string_view tracker_game_id,
                                std::string_view path_text) {
  ROVENDAL_ASSIGN_OR_RETURN(const GameLogFacts* facts, required_log_facts(tracker_game_id));
  // Surrounding Unicode white space in the user's input is trimmed before any check.
  const platform::WinPath chosen(std::string(trim_unicode_white_space(path_text)));
  if (!is_regular_file(machine.files(), chosen)) {
    return Error("The selected game.log.txt file does not exist");
  }
  if (!is_log_file_name(chosen))
    return Error("Select the game's game.log.txt file");

  // The marker is read from the canonical path, so the file whose contents were checked is the one
  // whose path gets saved.
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath canonical, machine.files().canonicalize(chosen));
  ROVENDAL_ASSIGN_OR_RETURN(bool belongs, holds_marker(machine.files(), canonical, facts->marker));
  if (!belongs)
    return Error("The selected file does not appear to belong to the chosen game");
  // This check runs on the canonical text, not the input, because canonicalizing can change the
  // path.
  if (!is_valid_utf8(canonical.text())) {
    return not_unicode_error("Game log path", utf8_lossy(canonical.text()));
  }
  const std::string text = display_path(canonical.text());

  // One value goes to both keys in the 64-bit view. If the second write fails, the first stays
  // written and the process environment is left unchanged.
  const platform::RegistryValue value = platform::RegistryValue::string(text);
  ROVENDAL_TRY(machine.registry().set_value(platform::Hive::current_user, kSettingsKey,
                                            facts->registry_value, value,
                                            platform::RegistryView::view64));
  ROVENDAL_TRY(machine.registry().set_value(platform::Hive::current_user, kUserEnvironmentKey,
                                            facts->environment_variable, value,
                                            platform::RegistryView::view64));
  // Runs only after both registry writes succeeded.
  machine.environment().set(facts->environment_variable, text);
  return success();
}

Result<void> forget_game_log_path(platform::Machine& machine, std::string_view tracker_game_id) {
  ROVENDAL_ASSIGN_OR_RETURN(const GameLogFacts* facts, required_log_facts(tracker_game_id));
  // A not_found error is ignored so that forgetting twice succeeds. Any other failure returns
  // before the environment value is touched.
  Result<void> deleted =
      machine.registry().delete_value(platform::Hive::current_user, kSettingsKey,
                                      facts->registry_value, platform::RegistryView::view64);
  if (!deleted.ok() && !is_missing(deleted.error()))
    return deleted;
  ROVENDAL_TRY(delete_user_environment_value(machine.registry(), facts->environment_variable));
  machine.environment().unset(facts->environment_variable);
  return success();
}

Result<void> delete_user_environment_value(platform::Registry& registry,
                                           std::string_view value_name) {
  Result<void> deleted = registry.delete_value(platform::Hive::current_user, kUserEnvironmentKey,
                                               value_name, platform::RegistryView::view64);
  if (!deleted.ok() && !is_missing(deleted.error()))
    return deleted;
  return success();
}

}  // namespace rovendal::tracker
