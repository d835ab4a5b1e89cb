#pragma once

#include <string_view>

#include "platform/file_system.h"
#include "platform/win_path.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

// `folder`\bin\win_x64\`game's executable`.
platform::WinPath game_executable_path(SupportedGame game, const platform::WinPath& folder);

// True when `folder`\bin\win_x64\`executable` is a regular file (links followed); any error
// answers false.
bool has_game_executable(platform::FileSystem& files, const platform::WinPath& folder,
                         std::string_view executable);

}  // namespace rovendal::tracker
