#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace rovendal::tracker::testing {

// Passes everything through; calls `on_list` with each folder listed and `on_create` with each
// file opened for writing.
class WatchingFileSystem final : public platform::FileSystem {
 public:
  explicit WatchingFileSystem(platform::FileSystem& inner) : inner_(inner) {}
  std::function<void(const platform::WinPath&)> on_list;
  std::function<void(const platform::WinPath&)> on_create;

  Result<platform::Metadata> metadata(const platform::WinPath& p, bool follow) override {
    return inner_.metadata(p, follow);
  }
  Result<std::vector<std::string>> list_directory(const platform::WinPath& p) override {
    if (on_list)
      on_list(p);
    return inner_.list_directory(p);
  }
  Result<std::unique_ptr<platform::File>> open(const platform::WinPath& p,
                                               platform::OpenMode mode) override {
    if (mode != platform::OpenMode::read && mode != platform::OpenMode::read_no_follow && on_create)
      on_create(p);
    return inner_.open(p, mode);
  }
  Result<void> create_directory(const platform::WinPath& p) override {
    return inner_.create_directory(p);
  }
  Result<void> create_directories(const platform::WinPath& p) override {
    return inner_.create_directories(p);
  }
  Result<void> rename(const platform::WinPath& from, const platform::WinPath& to) override {
    return inner_.rename(from, to);
  }
  Result<void> remove_file(const platform::WinPath& p) override { return inner_.remove_file(p); }
  Result<void> remove_directory(const platform::WinPath& p) override {
    return inner_.remove_directory(p);
  }
  Result<void> remove_tree(const platform::WinPath& p) override { return inner_.remove_tree(p); }
  Result<void> copy_file(const platform::WinPath& from, const platform::WinPath& to) override {
    return inner_.copy_file(from, to);
  }
  Result<platform::WinPath> canonicalize(const platform::WinPath& p) override {
    return inner_.canonicalize(p);
  }
  Result<void> create_link(const platform::WinPath& target, const platform::WinPath& link,
                           bool directory) override {
    return inner_.create_link(target, link, directory);
  }
  Result<void> set_read_only(const platform::WinPath& p, bool read_only) override {
    return inner_.set_read_only(p, read_only);
  }
  Result<void> sync_directory(const platform::WinPath& p) override {
    return inner_.sync_directory(p);
  }
  Result<std::unique_ptr<platform::File>> try_lock_file(const platform::WinPath& p) override {
    return inner_.try_lock_file(p);
  }

 private:
  platform::FileSystem& inner_;
};

}  // namespace rovendal::tracker::testing
