#pragma once

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// Cleans what an interrupted file transaction left in `folder`, whoever left it: stage files are
// deleted; a backup whose file is missing is moved back to that file's name (the crash came between
// moving the old file aside and moving the new one in), and a backup whose file is there is deleted
// (the new file was already in place); a backup kept under its file's name in a side folder (for
// names too long for a backup name of their own) is settled the same way. Failures to delete or
// move are ignored; failing to list the folder, or to tell whether a backed-up file exists, fails.
Result<void> repair_transaction_leftovers(platform::FileSystem& files,
                                          const platform::WinPath& folder);

}  // namespace rovendal
