#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/emulated_paths.h"
#include "platform/machine.h"

namespace rovendal::testing {

// A fresh emulated Windows machine under a temporary host folder, removed at the end.
class TempMachine {
 public:
  TempMachine() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "rovendal-files-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    auto machine = platform::open_emulated_machine(root_);
    if (!machine.ok())
      ADD_FAILURE() << "emulated machine: " << machine.error().full_text();
    else
      machine_ = std::move(machine).value();
  }
  ~TempMachine() {
    machine_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  const std::string& root() const { return root_; }
  platform::Machine& machine() { return *machine_; }
  platform::FileSystem& files() { return machine_->files(); }

  // The host path a Windows path maps to, for planting what the platform layer cannot make.
  std::string host(const std::string& windows_path) const {
    auto host = platform::EmulatedPaths(root_).to_host(platform::WinPath(windows_path));
    return host.ok() ? *host : std::string();
  }

  void write(const std::string& windows_path, const std::string& content) {
    const platform::WinPath path(windows_path);
    ASSERT_TRUE(files().create_directories(*path.parent()).ok()) << windows_path;
    auto file = files().open(path, platform::OpenMode::create_or_truncate);
    ASSERT_TRUE(file.ok()) << windows_path << ": " << file.error().text();
    ASSERT_TRUE((*file)->write_all(content).ok());
    ASSERT_TRUE((*file)->close().ok());
  }

  // The file's content, or nothing when there is no entry of that name.
  std::optional<std::string> read(const std::string& windows_path) {
    auto file = files().open(platform::WinPath(windows_path), platform::OpenMode::read);
    if (!file.ok())
      return std::nullopt;
    std::string content;
    std::byte buffer[4096];
    for (;;) {
      auto count = (*file)->read(buffer);
      if (!count.ok() || *count == 0)
        break;
      content.append(reinterpret_cast<const char*>(buffer), *count);
    }
    return content;
  }

  bool exists(const std::string& windows_path) {
    return files().metadata(platform::WinPath(windows_path), false).ok();
  }

  void make_folder(const std::string& windows_path) {
    ASSERT_TRUE(files().create_directories(platform::WinPath(windows_path)).ok()) << windows_path;
  }

  // Makes `link` a junction (folder) or symbolic link (file) to `target`.
  void link(const std::string& target, const std::string& link, bool directory) {
    auto made = files().create_link(platform::WinPath(target), platform::WinPath(link), directory);
    ASSERT_TRUE(made.ok()) << link << ": " << made.error().text();
  }

 private:
  std::string root_;
  std::unique_ptr<platform::Machine> machine_;
};

}  // namespace rovendal::testing
