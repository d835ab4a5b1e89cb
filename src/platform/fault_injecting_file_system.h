#pragma once

#include <atomic>
#include <memory>

#include "platform/file_system_wrapper.h"

namespace rovendal::platform {

// A FileSystem that passes everything to `inner` but fails chosen operations with an I/O error
// ("Input/output error (os error 5)", as EIO), to prove that callers undo half-done work. Writes
// (File::write_all and File::truncate on files it opened), renames and copies are counted
// separately from 1; the Nth of a kind fails once, without reaching `inner`. Test builds only.
class FaultInjectingFileSystem final : public FileSystemWrapper {
 public:
  explicit FaultInjectingFileSystem(FileSystem& inner) : FileSystemWrapper(inner) {}

  // 0 turns the fault off.
  void fail_nth_write(int n) { fail_write_at_ = n; }
  void fail_nth_rename(int n) { fail_rename_at_ = n; }
  void fail_nth_copy(int n) { fail_copy_at_ = n; }

  int writes() const { return writes_; }
  int renames() const { return renames_; }
  int copies() const { return copies_; }

  Result<std::unique_ptr<File>> open(const WinPath& path, OpenMode mode) override;
  Result<void> rename(const WinPath& from, const WinPath& to) override;
  Result<void> copy_file(const WinPath& from, const WinPath& to) override;

  // Counts a write and tells whether it is the one to fail (used by the files it opens).
  bool next_write_fails();

 private:
  std::atomic<int> fail_write_at_{0}, fail_rename_at_{0}, fail_copy_at_{0};
  std::atomic<int> writes_{0}, renames_{0}, copies_{0};
};

}  // namespace rovendal::platform
