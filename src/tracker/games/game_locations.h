#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/machine.h"
#include "tracker/games/game_location.h"

namespace rovendal::tracker {

// The chosen game folders as validated locations, ETS2 first; either may be left out.
Result<std::vector<GameLocation>> selected_game_locations(platform::FileSystem& files,
                                                          const std::optional<std::string>& ets2,
                                                          const std::optional<std::string>& ats);

// The saved locations followed by the newly chosen ones that are not already there. One folder for
// both games, or a second folder for a game, is refused.
Result<std::vector<GameLocation>> merge_game_locations(std::vector<GameLocation> saved,
                                                       const std::vector<GameLocation>& chosen);

// The bytes of "installed-locations.json" for these locations.
Result<std::string> installed_locations_json(const std::vector<GameLocation>& locations);

// Replaces "installed-locations.json" all or nothing.
Result<void> write_installed_locations(platform::Machine& machine,
                                       const std::vector<GameLocation>& locations);

}  // namespace rovendal::tracker
