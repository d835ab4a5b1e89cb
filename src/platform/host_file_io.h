#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace rovendal::platform {

// Small whole-file helpers for the emulated machine's own bookkeeping files (registry values,
// the task store, the command log); the core goes through FileSystem instead.

Result<std::string> read_host_file(const std::string& path);

// Replaces the file at `path` atomically: a temporary file beside it, written, flushed with
// fsync, renamed over it, and the folder flushed.
Result<void> replace_host_file(const std::string& path, std::string_view content);

// Appends `content` with one write(2) on an O_APPEND descriptor.
Result<void> append_host_file(const std::string& path, std::string_view content);

// Creates a folder and its missing parents.
Result<void> make_host_folders(const std::string& path);

// An exclusive or shared flock on a lock file, held until the object goes away.
class HostFileLock {
 public:
  static Result<HostFileLock> acquire(const std::string& lock_path, bool exclusive);
  HostFileLock(HostFileLock&& other) noexcept;
  HostFileLock& operator=(HostFileLock&&) = delete;
  ~HostFileLock();

 private:
  explicit HostFileLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

}  // namespace rovendal::platform
