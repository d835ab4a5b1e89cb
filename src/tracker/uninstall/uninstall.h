#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "tracker/games/game_location.h"

namespace rovendal::tracker {

// The folder "Rovendal" under APPDATA, when APPDATA names an absolute folder; an empty or relative
// value is never used for deleting anything.
std::optional<platform::WinPath> roaming_rovendal_folder(platform::Environment& environment);

// The game locations the uninstall removes the tracker's files from: the given folders that hold
// their game (else the folders Steam knows, when they do), validated, merged with the saved ones.
// A folder that does not validate, saved locations that cannot be read (the installer's
// registration missing included) and conflicting folders fail, so that nothing is removed from a
// folder the tracker never used.
Result<std::vector<GameLocation>> removal_game_locations(platform::Machine& machine,
                                                         const std::optional<std::string>& ets2,
                                                         const std::optional<std::string>& ats);

// Removes the tracker step by step under the operation lock: plugin registrations, the installed
// release's game-relative files in every known game folder, the logon task, the tracker, program
// data and roaming folders, the product and settings keys, the game-log environment values and the
// installer's state folder. The game folders are validated before anything is removed. Stops at
// the first failure; a repeat tolerates what is already gone.
// Nothing is logged here.
Result<void> uninstall_tracker(platform::Machine& machine, const NetworkConfig& config,
                               const std::optional<std::string>& ets2,
                               const std::optional<std::string>& ats);

}  // namespace rovendal::tracker
