/*
 * Test doubles for the platform layer that delegate by default. ForwardingFileSystem sends each
 * FileSystem call unchanged to an inner file system and returns its result, so a subclass
 * overrides only the calls it wants to fail or watch and reaches the real one through the
 * protected reference. MachineWithFiles puts such a file system under code that takes a whole
 * Machine, handing every other part out from the real machine. Neither owns what it refers to.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace rovendal::test_support {

// A FileSystem that passes every call to `inner`. A test derives from it and overrides only the
// calls it wants to fail or watch.
class ForwardingFileSystem : public platform::FileSystem {
 public:
  // Keeps a reference, not a copy, so `inner` must outlive this object.
  explicit ForwardingFileSystem(platform::FileSystem& inner) : inner_(inner) {}

  Result<platform::Metadata> metadata(const platform::WinPath& path, bool follow) override {
    return inner_.metadata(path, follow);
  }
  Result<std::vector<std::string>> list_directory(const platform::WinPath& path) override {
    return inner_.list_directory(path);
  }
  // The File the inner system opens is returned as it is, so reads and writes on it pass no
  // override here; a test that wants to watch them must wrap it.
  Result<std::unique_ptr<platform::File>> open(const platform::WinPath& path,
                                               platform::OpenMode mode) override {
    return inner_.open(path, mode);
  }
  Result<void> create_directory(const platform::WinPath& path) override {
    return inner_.create_directory(path);
  }
  Result<void> create_directories(const platform::WinPath& path) override {
    return inner_.create_directories(path);
  }
  Result<void> rename(const platform::WinPath& from, const platform::WinPath& to) override {
    return inner_.rename(from, to);
  }
  Result<void> remove_file(const platform::WinPath& path) override {
    return inner_.remove_file(path);
  }
  Result<void> remove_directory(const platform::WinPath& path) override {
    return inner_.remove_directory(path);
  }
  Result<void> remove_tree(const platform::WinPath& path) override {
    return inner_.remove_tree(path);
  }
  Result<void> copy_file(const platform::WinPath& from, const platform::WinPath& to) override {
    return inner_.copy_file(from, to);
  }
  Result<platform::WinPath> canonicalize(const platform::WinPath& path) override {
    return inner_.canonicalize(path);
  }
  Result<void> create_link(const platform::WinPath& target, const platform::WinPath& link,
                           bool directory) override {
    return inner_.create_link(target, link, directory);
  }
  Result<void> set_read_only(const platform::WinPath& path, bool read_only) override {
    return inner_.set_read_only(path, read_only);
  }
  Result<void> sync_directory(const platform::WinPath& path) override {
    return inner_.sync_directory(path);
  }
  Result<std::unique_ptr<platform::File>> try_lock_file(const platform::WinPath& path) override {
    return inner_.try_lock_file(path);
  }
  Result<bool> is_file_locked(const platform::WinPath& path) override {
    return inner_.is_file_locked(path);
  }

 protected:
  // Protected so that a subclass can call the real operation after watching a call, or instead of
  // failing it.
  platform::FileSystem& inner_;
};

// A Machine that passes everything to `real` except its file system, which is `files`.
class MachineWithFiles final : public platform::Machine {
 public:
  // Both references must outlive the machine.
  MachineWithFiles(platform::Machine& real, platform::FileSystem& files)
      : real_(real), files_(files) {}
  // This is the only member not passed to `real`: code asking the machine for its files gets
  // `files`, while every other part, the clock and test hooks included, stays the real machine's.
  platform::FileSystem& files() override { return files_; }
  platform::Registry& registry() override { return real_.registry(); }
  platform::Environment& environment() override { return real_.environment(); }
  platform::KnownFolders& known_folders() override { return real_.known_folders(); }
  platform::ProcessList& processes() override { return real_.processes(); }
  platform::ProcessRunner& runner() override { return real_.runner(); }
  Clock& clock() override { return real_.clock(); }
  platform::Accounts& accounts() override { return real_.accounts(); }
  Result<platform::WinPath> current_executable() override { return real_.current_executable(); }
  const TestHooks& test_hooks() override { return real_.test_hooks(); }

 private:
  platform::Machine& real_;
  platform::FileSystem& files_;
};

}  // namespace rovendal::test_support
