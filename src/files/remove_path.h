#pragma once

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// Removes whatever `path` names, never following a link: a link or junction goes itself (its
// target stays untouched), a folder goes with everything inside, a read-only file goes too. Nothing
// there is success.
Result<void> remove_path(platform::FileSystem& files, const platform::WinPath& path);

}  // namespace rovendal
