#pragma once

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// Refuses a path that leads through a link, junction or any other reparse point. Walks the path
// from its prefix ("C:"), its root ("C:\") and then one component at a time, reading each entry
// itself (links not followed); the first reparse point fails with "Refusing to use a reparse point
// in an elevated install path: {}" naming the path up to it. The walk ends with success at the
// first entry that does not exist. ".." is examined as written, never resolved.
Result<void> ensure_no_reparse_points(platform::FileSystem& files, const platform::WinPath& path);

}  // namespace rovendal
