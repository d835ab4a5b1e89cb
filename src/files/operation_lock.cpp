#include "files/operation_lock.h"

#include <string>

#include "base/crash_point.h"
#include "base/utf8.h"
#include "files/reparse_guard.h"

namespace rovendal {

OperationLock::OperationLock(platform::FileSystem& files, platform::WinPath path,
                             std::unique_ptr<platform::File> handle)
    : files_(&files), path_(std::move(path)), handle_(std::move(handle)) {}

OperationLock& OperationLock::operator=(OperationLock&& other) noexcept {
  if (this != &other) {
    release();
    files_ = other.files_;
    path_ = std::move(other.path_);
    handle_ = std::move(other.handle_);
  }
  return *this;
}

OperationLock::~OperationLock() {
  release();
}

void OperationLock::release() {
  if (!handle_)
    return;
  // The file goes while the lock is still held: letting go first would allow another process to
  // lock this file and then lose it to the deletion, and a third to lock a new one beside it.
  (void)files_->remove_file(path_);
  (void)handle_->close();
  handle_.reset();
}

namespace {

// The lock's folder is open to every user, so anyone may plant a link, a pipe or a socket where
// the lock file goes. None of them holds a lock: such an entry goes itself (a link never
// followed), as a lock file whose holder ended would. A folder stays. Answers whether one was
// removed.
bool remove_planted_entry(platform::FileSystem& files, const platform::WinPath& lock_path) {
  auto metadata = files.metadata(lock_path, false);
  if (!metadata.ok())
    return false;
  if (metadata->is_reparse_point) {
    auto removed = files.remove_file(lock_path);
    if (!removed.ok())
      removed = files.remove_directory(lock_path);
    return removed.ok();
  }
  return metadata->type == platform::EntryType::other && files.remove_file(lock_path).ok();
}

// Locks the file at `lock_path`, taking away entries planted there; one planted again at once is
// taken away again, a few times, before the lock is given up.
Result<std::unique_ptr<platform::File>> lock_file(platform::FileSystem& files,
                                                  const platform::WinPath& lock_path) {
  constexpr int kAttempts = 8;
  Result<std::unique_ptr<platform::File>> locked = std::unique_ptr<platform::File>();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    locked = files.try_lock_file(lock_path);
    if (locked.ok() || !remove_planted_entry(files, lock_path))
      break;
  }
  if (!locked.ok()) {
    return std::move(locked).error().context("Could not take the operation lock " +
                                             utf8_lossy(lock_path.text()));
  }
  return locked;
}

}  // namespace

Result<OperationLock> acquire_operation_lock(platform::Machine& machine,
                                             const platform::WinPath& lock_path) {
  platform::FileSystem& files = machine.files();
  const std::optional<platform::WinPath> folder = lock_path.parent();
  if (!folder)
    return Error("Update lock path has no parent directory");
  ROVENDAL_TRY(ensure_no_reparse_points(files, *folder));
  ROVENDAL_TRY(files.create_directories(*folder));
  ROVENDAL_TRY(ensure_no_reparse_points(files, *folder));

  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<platform::File> handle, lock_file(files, lock_path));
  if (!handle) {
    return Error("The operation lock " + utf8_lossy(lock_path.text()) +
                     " is held by another running process",
                 ErrorKind::lock_busy);
  }
  crash_point("lock.after_take");
  // Whatever the file held belonged to a holder that has ended; it was emptied when locked.
  // The id is not flushed to disk: the lock held on the file is what excludes, the id only tells
  // who holds it, and the lock ends with the process. After a power cut the id may be lost, and a
  // file without one is taken as a stale lock, which is what it then is. A flush would make every
  // start of a locking mode wait for the disk.
  const std::string content = std::to_string(machine.processes().current_process_id()) + "\n";
  ROVENDAL_TRY(handle->write_all(content));
  crash_point("lock.after_write");
  return OperationLock(files, lock_path, std::move(handle));
}

}  // namespace rovendal
