#pragma once

#include <vector>

#include "base/result.h"
#include "platform/win_path.h"
#include "releases/manifest_records.h"
#include "tracker/games/game_location.h"

namespace rovendal::tracker {

// Where one release file goes: one destination per game location for a game-relative file (none
// without locations), else its fixed folder under "C:\Rovendal".
Result<std::vector<platform::WinPath>> file_destinations(
    const ManifestFile& file, const std::vector<GameLocation>& locations);

// The destinations of every file of the manifest, in manifest order.
Result<std::vector<platform::WinPath>> manifest_destinations(
    const ManifestResponse& manifest, const std::vector<GameLocation>& locations);

}  // namespace rovendal::tracker
