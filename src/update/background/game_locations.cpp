/*
 * Finds the plugin folders of the supported games on this machine and joins them with the folders
 * saved by an earlier install, so a background update knows every game folder it must write into.
 * Detection itself never fails; only reading or merging the saved folders can.
 */
#include "update/background/game_locations.h"

#include "tracker/games/game_install_location.h"
#include "tracker/games/game_locations.h"
#include "tracker/games/game_plugin_dir.h"
#include "tracker/games/installed_locations.h"
#include "tracker/games/supported_game.h"

namespace rovendal::update {

std::vector<tracker::GameLocation> detected_game_locations(platform::Machine& machine) {
  std::vector<tracker::GameLocation> found;
  // Walks kSupportedGames in its declared order, so the detected list keeps that order.
  for (tracker::SupportedGame game : tracker::kSupportedGames) {
    const tracker::GameFacts& facts = tracker::game_facts(game);
    const std::optional<std::string> folder =
        tracker::game_install_location(machine, facts.steam_app_id);
    // A game with no install location is skipped without a message.
    if (!folder)
      continue;
    auto plugins = tracker::game_plugin_dir(machine.files(), *folder, facts.executable, facts.name);
    // A plugin folder that does not validate is skipped too; the error of game_plugin_dir is
    // dropped.
    if (plugins.ok())
      found.push_back({std::string(facts.name), std::move(plugins).value()});
  }
  return found;
}

Result<std::vector<tracker::GameLocation>> background_game_locations(platform::Machine& machine) {
  // Detection runs before the saved folders are read; the saved list goes first into
  // merge_game_locations, which decides how the two combine and whether they conflict.
  const std::vector<tracker::GameLocation> detected = detected_game_locations(machine);
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<tracker::GameLocation> saved,
                            tracker::read_installed_locations(machine));
  return tracker::merge_game_locations(std::move(saved), detected);
}

}  // namespace rovendal::update
