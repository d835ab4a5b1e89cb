/*
 * Builds an emulated machine over a TempFolder. Each extra drive letter becomes a host folder
 * named drive_<letter> before the machine is opened. The file helpers go through the machine's own
 * file system and report trouble as googletest failures instead of returning errors.
 */
#include "support/temp_machine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "platform/emulated_paths.h"
#include "support/machine_files.h"

namespace rovendal::test_support {

TempMachine::TempMachine(std::string_view prefix, std::string_view extra_drives) : folder_(prefix) {
  for (char letter : extra_drives) {
    // Converting through unsigned char keeps non-ASCII bytes out of tolower's negative range; "DE"
    // and "de" make the same folders.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    std::filesystem::create_directories(folder_.path() + "/drive_" + lower);
  }
  Result<std::unique_ptr<platform::Machine>> opened = platform::open_emulated_machine(root());
  // On failure the test is marked failed and machine_ stays empty; MachineFixture stops in SetUp
  // when it sees that failure.
  if (!opened.ok()) {
    ADD_FAILURE() << "emulated machine: " << opened.error().full_text();
    return;
  }
  machine_ = std::move(opened).value();
}

TempMachine::~TempMachine() {
  machine_.reset();  // before its folder goes
}

std::string TempMachine::host(const std::string& windows_path) const {
  Result<std::string> mapped =
      platform::EmulatedPaths(root()).to_host(platform::WinPath(windows_path));
  return mapped.ok() ? *mapped : std::string();
}

void TempMachine::write(const std::string& windows_path, const std::string& content) {
  const platform::WinPath path(windows_path);
  // ASSERT_TRUE in a void helper returns only from this helper, so the calling test records the
  // failure and then carries on.
  ASSERT_TRUE(files().create_directories(*path.parent()).ok()) << windows_path;
  auto file = files().open(path, platform::OpenMode::create_or_truncate);
  ASSERT_TRUE(file.ok()) << windows_path << ": " << file.error().text();
  ASSERT_TRUE((*file)->write_all(content).ok());
  ASSERT_TRUE((*file)->close().ok());
}

std::optional<std::string> TempMachine::read(const std::string& windows_path) {
  Result<std::string> content = read_machine_file(files(), platform::WinPath(windows_path));
  if (!content.ok())
    return std::nullopt;
  return std::move(content).value();
}

bool TempMachine::exists(const std::string& windows_path) {
  // Any metadata error, not only a missing entry, makes the path count as absent.
  return files().metadata(platform::WinPath(windows_path), false).ok();
}

void TempMachine::make_folder(const std::string& windows_path) {
  ASSERT_TRUE(files().create_directories(platform::WinPath(windows_path)).ok()) << windows_path;
}

void TempMachine::link(const std::string& target, const std::string& link, bool directory) {
  auto made = files().create_link(platform::WinPath(target), platform::WinPath(link), directory);
  ASSERT_TRUE(made.ok()) << link << ": " << made.error().text();
}

}  // namespace rovendal::test_support
