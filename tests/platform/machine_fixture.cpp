/*
 * Implements the MachineTest helpers over an EmulatedMachine opened on the fixture's temporary
 * root. Failures inside helpers are reported through gtest and turned into plain values, so tests
 * compare strings.
 */
#include "machine_fixture.h"

#include "support/machine_files.h"

namespace rovendal::platform::testing {

void MachineTest::reopen() {
  // The old machine is destroyed before the new one opens, so the two never hold the root at once.
  machine_.reset();
  Result<std::unique_ptr<EmulatedMachine>> opened = open_emulated_windows(root_.path());
  ASSERT_TRUE(opened.ok()) << opened.error().full_text();
  machine_ = std::move(opened).value();
}

std::string MachineTest::host(const std::string& windows_path) {
  Result<std::string> mapped = machine_->paths().to_host(WinPath(windows_path));
  EXPECT_TRUE(mapped.ok()) << windows_path;
  // An empty string on failure; the EXPECT above has already marked the test failed.
  return mapped.ok() ? *mapped : std::string();
}

void MachineTest::write_file(const std::string& windows_path, const std::string& content) {
  Result<std::unique_ptr<File>> file =
      files().open(WinPath(windows_path), OpenMode::create_or_truncate);
  ASSERT_TRUE(file.ok()) << windows_path << ": " << file.error().full_text();
  ASSERT_TRUE((*file)->write_all(content).ok());
  ASSERT_TRUE((*file)->close().ok());
}

std::string MachineTest::read_file(const std::string& windows_path) {
  Result<std::string> content = test_support::read_machine_file(files(), WinPath(windows_path));
  if (!content.ok())
    return "<" + content.error().text() + ">";
  return std::move(content).value();
}

}  // namespace rovendal::platform::testing
