/*
 * Turns the chosen ETS2 and ATS folders into validated plugin-folder locations and merges them
 * with the saved ones. The result is written as "installed-locations.json".
 * `selected_game_locations` validates, `merge_game_locations` combines, and
 * `write_installed_locations` serialises through `installed_locations_json`. The write uses a
 * one-file transaction guarded by `guard_install_root`.
 */
#include "tracker/games/game_locations.h"

#include <nlohmann/json.hpp>

#include "base/json_writer.h"
#include "base/utf8.h"
#include "files/file_transaction.h"
#include "files/installer_location.h"
#include "files/path_rules.h"
#include "tracker/games/game_plugin_dir.h"
#include "tracker/games/install_root_guard.h"
#include "tracker/games/installed_locations.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

namespace {

// Shared by the same-folder refusal in selection and in merging.
constexpr std::string_view kSameFolderForBoth = "ETS2 and ATS cannot use the same game directory";

Result<void> append_chosen(platform::FileSystem& files, const std::optional<std::string>& folder,
                           SupportedGame game, std::vector<GameLocation>& locations) {
  // Only an absent folder is skipped; an empty string still goes through the folder check and
  // fails there.
  if (!folder)
    return success();
  const GameFacts& facts = game_facts(game);
  // The first folder that fails its check fails the whole selection.
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath plugin_dir,
                            game_plugin_dir(files, *folder, facts.executable, facts.name));
  locations.push_back({std::string(facts.name), std::move(plugin_dir)});
  return success();
}

std::string location_key(const GameLocation& location) {
  // Locations are compared by the comparison key of the plugin-folder text.
  return path_compare_key(location.path.text());
}

// Equal as paths: the same prefix (the drive, or the server and share, ASCII case ignored) and
// the same components. Components alone would make C:\Games\Trucks and D:\Games\Trucks one
// folder.
bool same_path(const platform::WinPath& left, const platform::WinPath& right) {
  const platform::WinPath a = left.normalized();
  const platform::WinPath b = right.normalized();
  // `has_root` is compared too, so a rooted path and a relative path with the same components
  // differ.
  return a.prefix_kind() == b.prefix_kind() &&
         path_compare_key(a.prefix()) == path_compare_key(b.prefix()) &&
         a.has_root() == b.has_root() && a.components() == b.components();
}

}  // namespace

Result<std::vector<GameLocation>> selected_game_locations(platform::FileSystem& files,
                                                          const std::optional<std::string>& ets2,
                                                          const std::optional<std::string>& ats) {
  std::vector<GameLocation> locations;
  // ETS2 is appended first, so `locations[0]` is ETS2 whenever both are chosen.
  ROVENDAL_TRY(append_chosen(files, ets2, SupportedGame::ets2, locations));
  ROVENDAL_TRY(append_chosen(files, ats, SupportedGame::ats, locations));
  // Only possible when both games were chosen.
  if (locations.size() == 2 && same_path(locations[0].path, locations[1].path))
    return Error(std::string(kSameFolderForBoth));
  return locations;
}

Result<std::vector<GameLocation>> merge_game_locations(std::vector<GameLocation> saved,
                                                       const std::vector<GameLocation>& chosen) {
  // Saved locations keep their order; new ones are appended after them.
  std::vector<GameLocation> merged = std::move(saved);
  for (const GameLocation& candidate : chosen) {
    const std::string key = location_key(candidate);
    bool present = false;
    for (const GameLocation& existing : merged) {
      if (location_key(existing) != key)
        continue;
      // The same folder under a different game is refused.
      if (existing.game != candidate.game)
        return Error(std::string(kSameFolderForBoth));
      present = true;
      break;
    }
    // The same folder for the same game is already saved and adds nothing.
    if (present)
      continue;
    for (const GameLocation& existing : merged) {
      // A game that already has a different folder is refused: saved ETS2 at `C:\A` with chosen
      // ETS2 at `D:\B` gives "Euro Truck Simulator 2 has conflicting saved game locations".
      if (existing.game == candidate.game)
        return Error(candidate.game + " has conflicting saved game locations");
    }
    merged.push_back(candidate);
  }
  return merged;
}

Result<std::string> installed_locations_json(const std::vector<GameLocation>& locations) {
  nlohmann::ordered_json ets2 = nullptr;
  nlohmann::ordered_json ats = nullptr;
  for (const GameLocation& location : locations) {
    const std::optional<platform::WinPath> bin = location.path.parent();
    // Two levels up from `<game>\bin\win_x64` is the game folder; a path with fewer levels is
    // malformed.
    const std::optional<platform::WinPath> game_folder = bin ? bin->parent() : std::nullopt;
    if (!bin || !game_folder)
      return Error("Game plugin directory is malformed");
    if (!is_valid_utf8(game_folder->text()))
      return not_unicode_error("Saved game location", utf8_lossy(game_folder->text()));
    // Shown without the extended-length prefix: `\\?\C:\G` becomes `C:\G`.
    const std::string shown = display_path(game_folder->text());
    // Matched by display name; a second location of the same game overwrites the first.
    if (location.game == game_facts(SupportedGame::ets2).name)
      ets2 = shown;
    else if (location.game == game_facts(SupportedGame::ats).name)
      ats = shown;
    else
      return Error("Unsupported saved game location");
  }
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["schema_version"] = 1;
  // A game without a location is written as null, so both keys are always present.
  json["ets2"] = ets2;
  json["ats"] = ats;
  return write_json(json, JsonStyle::pretty);
}

Result<void> write_installed_locations(platform::Machine& machine,
                                       const std::vector<GameLocation>& locations) {
  ROVENDAL_ASSIGN_OR_RETURN(std::string bytes, installed_locations_json(locations));
  ROVENDAL_ASSIGN_OR_RETURN(const platform::WinPath state_dir, installer_state_dir(machine));
  std::vector<FileReplacement> replacements;
  replacements.push_back(
      {state_dir.join(kInstalledLocationsFileName), FileContent::bytes(std::move(bytes))});
  platform::FileSystem& files = machine.files();
  // A single replacement applied all or nothing; each folder the transaction works in must pass
  // `guard_install_root`, here without pins.
  return apply_file_transaction(
      machine, std::move(replacements),
      [&files](const platform::WinPath& folder) { return guard_install_root(files, folder); });
}

}  // namespace rovendal::tracker
