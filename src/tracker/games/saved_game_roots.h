#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "tracker/games/game_location.h"

namespace rovendal::tracker {

// The game folders behind saved locations, as they are stored and shown.
struct SavedGameRoots {
  std::optional<std::string> ets2;
  std::optional<std::string> ats;
};

// Each location's game folder (its plugin folder's grandparent, without the extended-length
// prefix); a later location of the same game replaces an earlier one. Fails at the first location
// with "Game plugin directory is malformed", "Saved game location is not valid Unicode: {}" or
// "Unsupported saved game location".
Result<SavedGameRoots> saved_game_roots(const std::vector<GameLocation>& locations);

}  // namespace rovendal::tracker
