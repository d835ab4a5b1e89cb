#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/win_path.h"

namespace rovendal::tracker {

// The install folder of a supported game (by Steam app id) from the first candidate Steam folder
// whose deciding library holds the installed game with its executable. Candidates that do not
// exist, or that name a folder already scanned, are passed over. Any other app id finds nothing.
std::optional<std::string> find_steam_game(platform::FileSystem& files,
                                           std::string_view steam_app_id,
                                           const std::vector<platform::WinPath>& candidates);

// Where a supported game is installed: Steam's uninstall entry for the app (native, then the
// 32-bit branch) when its folder holds the game's executable, answered exactly as stored; else the
// Steam scan, answered without the extended-length prefix. Never fails.
std::optional<std::string> game_install_location(platform::Machine& machine,
                                                 std::string_view steam_app_id);

}  // namespace rovendal::tracker
