#include "files/operation_lock.h"

#include <string>
#include <string_view>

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

// "Could not take the operation lock {path}", followed by ": {why}" when there is a why.
Error cannot_take(const platform::WinPath& lock_path, std::string_view why, Error cause) {
  std::string message = "Could not take the operation lock " + utf8_lossy(lock_path.text());
  if (!why.empty())
    message += ": " + std::string(why);
  Error error(std::move(message));
  error.caused_by(std::move(cause));
  return error;
}

// The lock's folder is open to every user, so anything may stand where the lock file goes, and
// what stands there was found not to be a lock file that can be opened (`lock_error`). What holds
// no lock and can go without loss goes, as a lock file whose holder ended would: a link (removed
// itself, never followed), a pipe, a socket, an empty folder. Anything else stays, and the error
// says what it is.
Result<void> clear_lock_name(platform::FileSystem& files, const platform::WinPath& lock_path,
                             const Error& lock_error) {
  Result<platform::Metadata> metadata = files.metadata(lock_path, false);
  if (!metadata.ok())
    return cannot_take(lock_path, "", lock_error);
  if (metadata->is_reparse_point) {
    Result<void> removed = files.remove_file(lock_path);
    if (!removed.ok())
      removed = files.remove_directory(lock_path);
    if (removed.ok())
      return success();
    return cannot_take(lock_path, "a link that cannot be removed stands at its name",
                       removed.error());
  }
  switch (metadata->type) {
    case platform::EntryType::directory: {
      // The system removes a folder only while it is empty: whatever was put into it in the
      // meantime stays, and so does the folder.
      Result<void> removed = files.remove_directory(lock_path);
      if (removed.ok())
        return success();
      return cannot_take(lock_path,
                         removed.error().has_kind(ErrorKind::already_exists)
                             ? "a folder that is not empty stands at its name"
                             : "a folder that cannot be removed stands at its name",
                         removed.error());
    }
    case platform::EntryType::other: {
      Result<void> removed = files.remove_file(lock_path);
      if (removed.ok())
        return success();
      return cannot_take(lock_path, "a pipe or a socket that cannot be removed stands at its name",
                         removed.error());
    }
    case platform::EntryType::device:
      return cannot_take(lock_path, "a device stands at its name", lock_error);
    case platform::EntryType::file:
      break;
  }
  return cannot_take(lock_path,
                     metadata->read_only ? "a read-only file stands at its name"
                                         : "a file that cannot be opened stands at its name",
                     lock_error);
}

// Locks the file at `lock_path`, taking away what stands there and may go; one planted again at
// once is taken away again, a few times, before the lock is given up.
Result<std::unique_ptr<platform::File>> lock_file(platform::FileSystem& files,
                                                  const platform::WinPath& lock_path) {
  constexpr int kAttempts = 8;
  Error last_error;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Result<std::unique_ptr<platform::File>> locked = files.try_lock_file(lock_path);
    if (locked.ok())
      return locked;
    ROVENDAL_TRY(clear_lock_name(files, lock_path, locked.error()));
    last_error = std::move(locked).error();
  }
  return cannot_take(lock_path, "what stands at its name came back every time it was removed",
                     std::move(last_error));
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
