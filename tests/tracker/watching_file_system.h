/*
 * Test file system that forwards every call to a wrapped file system and lets a test observe two
 * kinds of access: directory listings, and opens in any mode other than the two read modes.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system_wrapper.h"

namespace rovendal::tracker::testing {

// Passes everything through; calls `on_list` with each folder listed and `on_create` with each
// file opened for writing.
class WatchingFileSystem final : public platform::FileSystemWrapper {
 public:
  explicit WatchingFileSystem(platform::FileSystem& inner) : FileSystemWrapper(inner) {}
  std::function<void(const platform::WinPath&)> on_list;
  std::function<void(const platform::WinPath&)> on_create;

  Result<std::vector<std::string>> list_directory(const platform::WinPath& p) override {
    if (on_list)
      on_list(p);
    return FileSystemWrapper::list_directory(p);
  }
  Result<std::unique_ptr<platform::File>> open(const platform::WinPath& p,
                                               platform::OpenMode mode) override {
    // Any mode except read and read_no_follow counts as a create, so the hook runs before the
    // inner open, even when that open then fails.
    if (mode != platform::OpenMode::read && mode != platform::OpenMode::read_no_follow && on_create)
      on_create(p);
    return FileSystemWrapper::open(p, mode);
  }
};

}  // namespace rovendal::tracker::testing
