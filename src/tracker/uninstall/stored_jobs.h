#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "platform/machine.h"
#include "tracker/games/game_location.h"

namespace rovendal::tracker {

// Removes "rovendal_jobs" from each location's plugin folder and counts the folders removed;
// stops at the first failure.
Result<std::uint64_t> remove_stored_jobs(platform::FileSystem& files,
                                         const std::vector<GameLocation>& locations);

// The command "delete_stored_job_data": under the operation lock, refused while a game runs,
// for the detected game folders. Failures are logged under their contexts and answered as the
// logged text; the running-game refusal is answered bare.
Result<std::uint64_t> delete_stored_job_data(platform::Machine& machine);

}  // namespace rovendal::tracker
