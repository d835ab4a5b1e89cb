#pragma once

#include <vector>

#include "platform/environment.h"
#include "platform/registry.h"
#include "platform/win_path.h"

namespace rovendal::tracker {

// The folders where Steam may be installed, most trusted first: the per-user "SteamPath" and
// "InstallPath", the machine's 32-bit and native "InstallPath", then "Steam" under
// "ProgramFiles(x86)" and "ProgramFiles". Registry texts are trimmed and written with '\'. Nothing
// is checked for existence and duplicates stay.
std::vector<platform::WinPath> steam_install_path(platform::Registry& registry,
                                                  const platform::Environment& environment);

}  // namespace rovendal::tracker
