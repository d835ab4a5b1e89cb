/*
 * Builds the pair of game folders offered to the user. Each game first gets the install location
 * found through Steam. A game folder saved at the last install then replaces it, game by game. Any
 * error while reading or converting the saved folders is logged and the Steam answers are returned
 * unchanged.
 */
#include "tracker/games/game_paths.h"

#include "services/error_log.h"
#include "tracker/games/game_install_location.h"
#include "tracker/games/installed_locations.h"
#include "tracker/games/saved_game_roots.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

// Chains reading the installed-locations file into the plugin-folder-to-root conversion, so a
// failure in either step surfaces as one error.
Result<SavedGameRoots> read_saved_game_roots(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<GameLocation> locations, read_installed_locations(machine));
  return saved_game_roots(locations);
}

}  // namespace

nlohmann::ordered_json to_json(const DetectedGamePaths& paths) {
  nlohmann::ordered_json json;
  json["ets2"] = optional_text(paths.ets2);
  json["ats"] = optional_text(paths.ats);
  return json;
}

DetectedGamePaths detect_game_paths(platform::Machine& machine) {
  DetectedGamePaths detected{
      game_install_location(machine, game_facts(SupportedGame::ets2).steam_app_id),
      game_install_location(machine, game_facts(SupportedGame::ats).steam_app_id),
  };

  Result<SavedGameRoots> saved = read_saved_game_roots(machine);
  if (!saved.ok()) {
    // A damaged or conflicting saved file must not hide the games: log it and offer Steam's.
    services::log_error(machine, "restore saved game locations", saved.error());
    return detected;
  }
  // Only a game present in the saved file overrides. For example, with only ets2 saved, ats keeps
  // the Steam answer, including nullopt.
  if (saved->ets2)
    detected.ets2 = std::move(saved->ets2);
  if (saved->ats)
    detected.ats = std::move(saved->ats);
  return detected;
}

}  // namespace rovendal::tracker
