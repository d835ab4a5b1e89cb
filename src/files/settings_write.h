#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// Replaces a small settings file in one step: the bytes go to "{name}.tmp" beside the target
// (created exclusively after a leftover is deleted), are flushed to the disk, and the temporary
// file is renamed over the target. The parent folder is created when missing and must be a plain
// folder, not a link or reparse point. The target itself is not examined: a caller that must
// refuse a linked target checks it first. A failed write leaves the target as it was and removes
// its temporary file.
Result<void> write_settings_atomically(platform::FileSystem& files, const platform::WinPath& path,
                                       std::string_view bytes);

}  // namespace rovendal
