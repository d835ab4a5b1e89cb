/*
 * Batches the flushing of written files: add starts each file's flush and keeps it open, sync_all
 * waits on each in turn and closes it, and abandon closes without waiting. Reaching the limit
 * drains the whole batch before the new file joins it.
 */
#include "files/pending_syncs.h"

#include <optional>

namespace rovendal {

Result<void> PendingSyncs::add(std::unique_ptr<platform::File> file) {
  if (files_.size() >= limit_) {
    auto synced = sync_all();
    if (!synced.ok()) {
      (void)file->close();
      return synced;
    }
  }
  file->start_flush();
  files_.push_back(std::move(file));
  return success();
}

Result<void> PendingSyncs::sync_all() {
  std::optional<Error> failure;
  for (std::unique_ptr<platform::File>& file : files_) {
    auto synced = file->sync();
    // Only the first error is kept; the remaining files are still synced and closed.
    if (!synced.ok() && !failure)
      failure = std::move(synced).error();
    auto closed = file->close();
    if (!closed.ok() && !failure)
      failure = std::move(closed).error();
  }
  files_.clear();
  if (failure)
    return std::move(*failure);
  return success();
}

void PendingSyncs::abandon() {
  for (std::unique_ptr<platform::File>& file : files_)
    (void)file->close();
  files_.clear();
}

}  // namespace rovendal
