#include "platform/fault_injecting_file_system.h"

#if defined(ROVENDAL_TESTING)

#include <cerrno>

namespace rovendal::platform {

namespace {

Error injected_fault() {
  return Error::io(EIO, "Input/output error");
}

bool counts_to(std::atomic<int>& counter, const std::atomic<int>& fail_at) {
  const int count = ++counter;
  return fail_at != 0 && count == fail_at;
}

class FaultInjectingFile final : public File {
 public:
  FaultInjectingFile(std::unique_ptr<File> inner, FaultInjectingFileSystem& owner)
      : inner_(std::move(inner)), owner_(owner) {}

  Result<std::size_t> read(std::span<std::byte> buffer) override { return inner_->read(buffer); }
  Result<std::uint64_t> size() override { return inner_->size(); }
  Result<std::uint64_t> seek(std::uint64_t offset) override { return inner_->seek(offset); }
  Result<void> write_all(std::string_view bytes) override {
    if (owner_.next_write_fails())
      return injected_fault();
    return inner_->write_all(bytes);
  }
  Result<void> sync() override { return inner_->sync(); }
  Result<void> close() override { return inner_->close(); }

 private:
  std::unique_ptr<File> inner_;
  FaultInjectingFileSystem& owner_;
};

}  // namespace

bool FaultInjectingFileSystem::next_write_fails() {
  return counts_to(writes_, fail_write_at_);
}

Result<Metadata> FaultInjectingFileSystem::metadata(const WinPath& path, bool follow_links) {
  return inner_.metadata(path, follow_links);
}

Result<std::vector<std::string>> FaultInjectingFileSystem::list_directory(const WinPath& path) {
  return inner_.list_directory(path);
}

Result<std::unique_ptr<File>> FaultInjectingFileSystem::open(const WinPath& path, OpenMode mode) {
  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<File> file, inner_.open(path, mode));
  return std::unique_ptr<File>(std::make_unique<FaultInjectingFile>(std::move(file), *this));
}

Result<void> FaultInjectingFileSystem::create_directory(const WinPath& path) {
  return inner_.create_directory(path);
}

Result<void> FaultInjectingFileSystem::create_directories(const WinPath& path) {
  return inner_.create_directories(path);
}

Result<void> FaultInjectingFileSystem::rename(const WinPath& from, const WinPath& to) {
  if (counts_to(renames_, fail_rename_at_))
    return injected_fault();
  return inner_.rename(from, to);
}

Result<void> FaultInjectingFileSystem::remove_file(const WinPath& path) {
  return inner_.remove_file(path);
}

Result<void> FaultInjectingFileSystem::remove_directory(const WinPath& path) {
  return inner_.remove_directory(path);
}

Result<void> FaultInjectingFileSystem::remove_tree(const WinPath& path) {
  return inner_.remove_tree(path);
}

Result<void> FaultInjectingFileSystem::copy_file(const WinPath& from, const WinPath& to) {
  if (counts_to(copies_, fail_copy_at_))
    return injected_fault();
  return inner_.copy_file(from, to);
}

Result<WinPath> FaultInjectingFileSystem::canonicalize(const WinPath& path) {
  return inner_.canonicalize(path);
}

Result<void> FaultInjectingFileSystem::create_link(const WinPath& target, const WinPath& link,
                                                   bool directory) {
  return inner_.create_link(target, link, directory);
}

Result<void> FaultInjectingFileSystem::set_read_only(const WinPath& path, bool read_only) {
  return inner_.set_read_only(path, read_only);
}

Result<void> FaultInjectingFileSystem::sync_directory(const WinPath& path) {
  return inner_.sync_directory(path);
}

Result<std::unique_ptr<File>> FaultInjectingFileSystem::try_lock_file(const WinPath& path) {
  return inner_.try_lock_file(path);
}

}  // namespace rovendal::platform

#endif
