#pragma once

#include <memory>
#include <string_view>

#include "base/result.h"
#include "platform/file_system.h"
#include "platform/machine.h"

namespace rovendal {

// Held by install, rollback, uninstall, stored-job deletion, the background update and applying an
// installer update, for their whole run.
inline constexpr std::string_view kUpdateLockPath =
    "C:\\ProgramData\\RovendalInstaller\\update.lock";
// Held by one installer update check (download and verification included) at a time.
inline constexpr std::string_view kInstallerUpdatePrepareLockPath =
    "C:\\ProgramData\\RovendalInstaller\\installer-update-prepare.lock";

// A held operation lock. Exclusion comes from an operating-system lock on the lock file, held as
// long as this object lives; a holder that dies, however it dies, lets go of it at once. The file
// holds the holder's process id followed by a line feed, for people and tools to read; nothing
// decides by it. Ending the lock deletes the file and then lets go.
class OperationLock {
 public:
  OperationLock(OperationLock&& other) noexcept = default;
  OperationLock& operator=(OperationLock&& other) noexcept;
  OperationLock(const OperationLock&) = delete;
  OperationLock& operator=(const OperationLock&) = delete;
  ~OperationLock();

  const platform::WinPath& path() const { return path_; }

  // Deletes the lock file (a failure is ignored) and lets go of the lock; the end of life does the
  // same for a lock that is still held.
  void release();

 private:
  friend Result<OperationLock> acquire_operation_lock(platform::Machine& machine,
                                                      const platform::WinPath& lock_path);
  OperationLock(platform::FileSystem& files, platform::WinPath path,
                std::unique_ptr<platform::File> handle);

  platform::FileSystem* files_ = nullptr;
  platform::WinPath path_;
  std::unique_ptr<platform::File> handle_;
};

// Takes the operation lock at `lock_path`, creating its folder when needed. Fails with an error of
// ErrorKind::lock_busy when a running process (this one included) holds it. A lock file left by a
// holder that ended is taken over, and so is whatever holds no lock and can go without loss: a
// link planted at the lock file (removed itself, never followed), a pipe, a socket, an empty
// folder (removed only while it is empty); one planted again at once is removed again a few times
// before the acquisition gives up. Fails with the message of `ensure_no_reparse_points` when the
// folder is reached through a link, with "Update lock path has no parent directory" for a path
// without a folder, and otherwise with "Could not take the operation lock {path}", followed where
// something stands at the lock file's name that cannot be a lock file (a folder that is not empty,
// a device, a read-only file...) by ": {what it is} stands at its name", the system's error as the
// cause.
Result<OperationLock> acquire_operation_lock(platform::Machine& machine,
                                             const platform::WinPath& lock_path);

}  // namespace rovendal
