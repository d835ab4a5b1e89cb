#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// Files written in full whose data is still to be flushed to the disk. Each file's way to the disk
// starts when it is added; the flushes come together later, which lets the file system commit many
// files at once where writing and flushing each in turn costs one commit per file. At most `limit`
// files are held open: adding one more flushes the ones held first.
class PendingSyncs {
 public:
  static constexpr std::size_t kDefaultLimit = 64;

  explicit PendingSyncs(std::size_t limit = kDefaultLimit) : limit_(limit == 0 ? 1 : limit) {}
  // Abandons what is still held: the files of a failed step are discarded anyway.
  ~PendingSyncs() { abandon(); }
  PendingSyncs(const PendingSyncs&) = delete;
  PendingSyncs& operator=(const PendingSyncs&) = delete;

  // Takes `file`, open for writing and written in full. When the files held must be flushed first
  // and one fails, answers that failure (and `file` is closed unflushed).
  Result<void> add(std::unique_ptr<platform::File> file);
  // Flushes and closes every file held, in the order added. Every file is closed even after a
  // failure; the first failure is answered.
  Result<void> sync_all();
  // Closes every file held without flushing it, for files about to be discarded.
  void abandon();

 private:
  std::size_t limit_;
  std::vector<std::unique_ptr<platform::File>> files_;
};

}  // namespace rovendal
