#pragma once

#include "base/result.h"
#include "files/file_replacement.h"
#include "platform/file_system.h"

namespace rovendal {

// Writes `content` to `path` as a new file of this call: an entry already at that name is deleted
// first (a link goes itself) and the file is then created exclusively, so nothing is ever written
// through a planted link. Its data is flushed to the disk before this returns. On failure the path
// may hold a partial file. A transaction writes its stage files and its backup copies this way.
Result<void> write_side_file(platform::FileSystem& files, const platform::WinPath& path,
                             const FileContent& content);

}  // namespace rovendal
