/*
 * Wraps every file opened through it in a FaultInjectingFile, whose write_all and truncate ask the
 * owner whether to fail; renames and copies are checked here directly. The count is taken before
 * the call is passed on, so a failing call is counted but never reaches the wrapped system. Each
 * file holds a reference to this file system, which must outlive it.
 */
#include "platform/fault_injecting_file_system.h"

#include <cerrno>

namespace rovendal::platform {

namespace {

Error injected_fault() {
  return Error::io(EIO, "Input/output error");
}

// Every call counts, even with the fault off. A fault set to 3 fires only when the counter reaches
// exactly 3, so a setting below the current count never fires. Atomic increments give concurrent
// callers distinct counts.
bool counts_to(std::atomic<int>& counter, const std::atomic<int>& fail_at) {
  const int count = ++counter;
  return fail_at != 0 && count == fail_at;
}

class FaultInjectingFile final : public FileWrapper {
 public:
  FaultInjectingFile(std::unique_ptr<File> inner, FaultInjectingFileSystem& owner)
      : FileWrapper(std::move(inner)), owner_(owner) {}

  Result<void> write_all(std::string_view bytes) override {
    if (owner_.next_write_fails())
      return injected_fault();
    return FileWrapper::write_all(bytes);
  }

  Result<void> truncate(std::uint64_t size) override {
    if (owner_.next_write_fails())
      return injected_fault();
    return FileWrapper::truncate(size);
  }

 private:
  FaultInjectingFileSystem& owner_;
};

}  // namespace

bool FaultInjectingFileSystem::next_write_fails() {
  return counts_to(writes_, fail_write_at_);
}

Result<std::unique_ptr<File>> FaultInjectingFileSystem::open(const WinPath& path, OpenMode mode) {
  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<File> file, FileSystemWrapper::open(path, mode));
  // Only a successful open is wrapped; a failed open returns its error and counts nothing.
  return std::unique_ptr<File>(std::make_unique<FaultInjectingFile>(std::move(file), *this));
}

Result<void> FaultInjectingFileSystem::rename(const WinPath& from, const WinPath& to) {
  if (counts_to(renames_, fail_rename_at_))
    return injected_fault();
  return FileSystemWrapper::rename(from, to);
}

Result<void> FaultInjectingFileSystem::copy_file(const WinPath& from, const WinPath& to) {
  if (counts_to(copies_, fail_copy_at_))
    return injected_fault();
  return FileSystemWrapper::copy_file(from, to);
}

}  // namespace rovendal::platform
