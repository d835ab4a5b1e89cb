#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/file_system.h"
#include "platform/win_path.h"

namespace rovendal::tracker {

// The canonical plugin folder "bin\win_x64" of a game folder, after checking that the folder
// exists and is a folder, that the game's executable is a regular file in its plugin folder, and
// that the plugin folder does not lead out of the game folder through a link. Fails with
// "{name} path does not exist: {folder as passed}", "{name} path is not a directory",
// "{name} was not found at {executable}", "{name} plugin path resolves outside the game directory"
// or the system's error.
Result<platform::WinPath> game_plugin_dir(platform::FileSystem& files, std::string_view game_folder,
                                          std::string_view executable,
                                          std::string_view display_name);

// True when `inner` is `outer` or lies below it, compared whole component by whole component.
bool path_is_within(const platform::WinPath& inner, const platform::WinPath& outer);

}  // namespace rovendal::tracker
