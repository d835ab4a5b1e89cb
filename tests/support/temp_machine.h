#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "support/temp_folder.h"

namespace rovendal::test_support {

// A fresh emulated Windows machine in a temporary host folder, removed at the end. Drive C: comes
// with every machine; `extra_drives` (letters, e.g. "defg") adds more.
class TempMachine {
 public:
  explicit TempMachine(std::string_view prefix = "rovendal-test",
                       std::string_view extra_drives = "");
  ~TempMachine();
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  const std::string& root() const { return folder_.path(); }
  platform::Machine& machine() { return *machine_; }
  platform::FileSystem& files() { return machine_->files(); }

  // The host path a Windows path maps to (empty when it maps to none), for planting and checking
  // what the platform layer cannot make or see.
  std::string host(const std::string& windows_path) const;

  // Writes a whole file through the machine, making its folder first.
  void write(const std::string& windows_path, const std::string& content);
  // The file's content, or nothing when there is no entry of that name.
  std::optional<std::string> read(const std::string& windows_path);
  bool exists(const std::string& windows_path);
  void make_folder(const std::string& windows_path);
  // Makes `link` a junction (folder) or symbolic link (file) to `target`.
  void link(const std::string& target, const std::string& link, bool directory);

 private:
  TempFolder folder_;
  std::unique_ptr<platform::Machine> machine_;
};

}  // namespace rovendal::test_support
