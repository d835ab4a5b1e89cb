#pragma once

#include "base/result.h"
#include "platform/file_system.h"
#include "platform/win_path.h"

namespace rovendal::tracker {

// The parent-folder check of every file transaction of the installation: a folder inside the
// tracker folder "C:\Rovendal" must not be reached through a reparse point; other folders (game
// folders, the state folder) pass unchecked.
Result<void> guard_install_root(platform::FileSystem& files, const platform::WinPath& folder);

}  // namespace rovendal::tracker
