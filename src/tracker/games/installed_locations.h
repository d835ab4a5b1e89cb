#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/file_system.h"
#include "platform/machine.h"
#include "platform/win_path.h"
#include "tracker/games/game_location.h"

namespace rovendal::tracker {

// "installed-locations.json" in the installer state folder: the game folders the tracker was
// installed into, without the extended-length prefix.
struct InstalledLocationsFile {
  std::uint32_t schema_version = 0;
  std::optional<std::string> ets2;
  std::optional<std::string> ats;
};

inline constexpr std::string_view kInstalledLocationsFileName = "installed-locations.json";
inline constexpr std::uint64_t kInstalledLocationsCap = 1024 * 1024;

// Strict reading: "schema_version" required, "ets2"/"ats" string or null and may be missing,
// other keys ignored, a repeated key or anything after the object refused (the JSON reader's
// messages, "struct InstalledLocations" naming the record).
Result<InstalledLocationsFile> parse_installed_locations(std::string_view text);

// The saved game folders that still hold their game's executable, ETS2 first, each validated by
// `game_plugin_dir` (whose failure fails the read). No file gives an empty list; a schema other
// than 1 fails with "Installed game-location metadata is invalid".
Result<std::vector<GameLocation>> read_installed_locations_in(platform::FileSystem& files,
                                                              const platform::WinPath& state_dir);

// The same, in the registered installer's state folder.
Result<std::vector<GameLocation>> read_installed_locations(platform::Machine& machine);

}  // namespace rovendal::tracker
