#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system_wrapper.h"
#include "platform/machine_wrapper.h"

namespace rovendal::testing {

// Passes everything to a real file system, letting a test step in where a fault needs it: answer
// metadata itself, watch which paths are examined or opened, or act on an opened file's reads.
class HookedFileSystem : public platform::FileSystemWrapper {
 public:
  using MetadataHook =
      std::function<std::optional<Result<platform::Metadata>>(const platform::WinPath&, bool)>;
  using OpenHook = std::function<void(const platform::WinPath&, platform::OpenMode)>;
  // Called before each read of a file opened for reading, with the number of reads before it and
  // the number of bytes asked for.
  using ReadHook =
      std::function<void(const platform::WinPath&, int reads_before, std::size_t asked)>;

  explicit HookedFileSystem(platform::FileSystem& real) : FileSystemWrapper(real) {}

  // Asked before each rename or file removal: an error answered is returned instead of doing it.
  using RenameHook =
      std::function<std::optional<Error>(const platform::WinPath&, const platform::WinPath&)>;
  using RemoveHook = std::function<std::optional<Error>(const platform::WinPath&)>;

  MetadataHook on_metadata;
  RenameHook on_rename;
  RemoveHook on_remove_file;
  OpenHook on_open;
  ReadHook on_read;
  std::vector<std::string> metadata_calls;
  std::vector<std::string> opened;
  // When set to N, the Nth write or flush (of any file) or the Nth rename fails with an I/O
  // error.
  int fail_nth_write = 0;
  int fail_nth_sync = 0;
  int fail_nth_rename = 0;
  int writes = 0;
  int syncs = 0;
  int renames = 0;

  Result<platform::Metadata> metadata(const platform::WinPath& path, bool follow) override {
    metadata_calls.push_back(path.text());
    if (on_metadata) {
      if (auto answer = on_metadata(path, follow))
        return *answer;
    }
    return FileSystemWrapper::metadata(path, follow);
  }
  Result<std::unique_ptr<platform::File>> open(const platform::WinPath& path,
                                               platform::OpenMode mode) override {
    opened.push_back(path.text());
    if (on_open)
      on_open(path, mode);
    auto file = FileSystemWrapper::open(path, mode);
    if (!file.ok())
      return file;
    return std::unique_ptr<platform::File>(
        std::make_unique<HookedFile>(std::move(file).value(), path, *this));
  }
  Result<void> rename(const platform::WinPath& from, const platform::WinPath& to) override {
    if (++renames == fail_nth_rename)
      return Error::io(28, "No space left on device");
    if (on_rename) {
      if (std::optional<Error> refused = on_rename(from, to))
        return *refused;
    }
    return FileSystemWrapper::rename(from, to);
  }
  Result<void> remove_file(const platform::WinPath& path) override {
    if (on_remove_file) {
      if (std::optional<Error> refused = on_remove_file(path))
        return *refused;
    }
    return FileSystemWrapper::remove_file(path);
  }

 private:
  class HookedFile : public platform::FileWrapper {
   public:
    HookedFile(std::unique_ptr<platform::File> real, platform::WinPath path,
               HookedFileSystem& owner)
        : FileWrapper(std::move(real)), path_(std::move(path)), owner_(owner) {}
    Result<std::size_t> read(std::span<std::byte> buffer) override {
      if (owner_.on_read)
        owner_.on_read(path_, reads_, buffer.size());
      ++reads_;
      return FileWrapper::read(buffer);
    }
    Result<void> write_all(std::string_view bytes) override {
      if (++owner_.writes == owner_.fail_nth_write)
        return Error::io(28, "No space left on device");
      return FileWrapper::write_all(bytes);
    }
    Result<void> sync() override {
      if (++owner_.syncs == owner_.fail_nth_sync)
        return Error::io(28, "No space left on device");
      return FileWrapper::sync();
    }

   private:
    platform::WinPath path_;
    HookedFileSystem& owner_;
    int reads_ = 0;
  };
};

}  // namespace rovendal::testing

namespace rovendal::testing {

// A machine whose file system is `files` and everything else the real machine's, except the
// running executable's path when a test sets one.
class MachineWithFiles : public platform::MachineWrapper {
 public:
  MachineWithFiles(platform::Machine& real, platform::FileSystem& files)
      : MachineWrapper(real), files_(files) {}

  std::optional<platform::WinPath> executable;

  platform::FileSystem& files() override { return files_; }
  Result<platform::WinPath> current_executable() override {
    if (executable)
      return *executable;
    return MachineWrapper::current_executable();
  }

 private:
  platform::FileSystem& files_;
};

}  // namespace rovendal::testing
