/*
 * Finds a supported game's install folder. The registry uninstall entries are tried first, then a
 * scan of the Steam folders. `find_steam_game` also serves callers that bring their own candidate
 * folders.
 */
#include "tracker/games/game_install_location.h"

#include <array>
#include <set>

#include "files/entry_checks.h"
#include "files/path_rules.h"
#include "tracker/games/game_folder.h"
#include "tracker/games/path_key.h"
#include "tracker/games/steam_folders.h"
#include "tracker/games/steam_game.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

namespace {

// Native 64-bit view first, then the 32-bit redirected branch.
constexpr std::array<std::string_view, 2> kUninstallKeyParents = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
};

std::optional<std::string> location_from_uninstall_entries(platform::Machine& machine,
                                                           SupportedGame game) {
  for (std::string_view parent : kUninstallKeyParents) {
    std::string key(parent);
    // The key is `<parent>\Steam App <app id>`.
    key += "\\Steam App ";
    key += game_facts(game).steam_app_id;
    std::optional<std::string> location = read_registry_text(
        machine.registry(), platform::Hive::local_machine, key, "InstallLocation");
    // A missing or empty value moves on to the next parent.
    if (!location || location->empty())
      continue;
    // An entry whose folder lacks the executable is passed over.
    if (has_game_executable(machine.files(), platform::WinPath(*location),
                            game_facts(game).executable)) {
      return location;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_steam_game(platform::FileSystem& files,
                                           std::string_view steam_app_id,
                                           const std::vector<platform::WinPath>& candidates) {
  // An app id of no supported game ends the search before any folder is touched.
  std::optional<SupportedGame> game = game_by_steam_app_id(steam_app_id);
  if (!game)
    return std::nullopt;

  std::set<std::string> seen;
  for (const platform::WinPath& candidate : candidates) {
    if (!is_directory(files, candidate))
      continue;
    // Deduplicated only after the directory check, by normalised key, so two spellings of one
    // folder are scanned once.
    if (!seen.insert(normalize_path_key(candidate.text())).second)
      continue;
    SteamGame record = detect_steam_game(files, *game, steam_libraries(files, candidate));
    // Both conditions are required; a library listing the game without its executable falls
    // through to the next candidate.
    if (record.installed && record.executable_found)
      return record.install_path;
  }
  return std::nullopt;
}

std::optional<std::string> game_install_location(platform::Machine& machine,
                                                 std::string_view steam_app_id) {
  std::optional<SupportedGame> game = game_by_steam_app_id(steam_app_id);
  if (!game)
    return std::nullopt;
  if (std::optional<std::string> location = location_from_uninstall_entries(machine, *game)) {
    // The registry answer is returned as stored, without `display_path`.
    return location;
  }
  std::optional<std::string> found = find_steam_game(
      machine.files(), steam_app_id, steam_install_path(machine.registry(), machine.environment()));
  if (!found)
    return std::nullopt;
  // Only the scan result is turned into display form.
  return display_path(*found);
}

}  // namespace rovendal::tracker
