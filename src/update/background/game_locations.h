#pragma once

#include <vector>

#include "base/result.h"
#include "platform/machine.h"
#include "tracker/games/game_location.h"

namespace rovendal::update {

// The plugin folders of the games found on this machine, Euro Truck Simulator 2 first; a game that
// is not found, or whose folder does not validate, is left out without a message.
std::vector<tracker::GameLocation> detected_game_locations(platform::Machine& machine);

// The game folders a background update installs into: the saved ones, then the detected ones that
// are not among them. Fails when the saved folders cannot be read or disagree with the detected
// ones (a second folder for a game, or one folder for both).
Result<std::vector<tracker::GameLocation>> background_game_locations(platform::Machine& machine);

}  // namespace rovendal::update
