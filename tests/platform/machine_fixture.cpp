#include "machine_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace rovendal::platform::testing {

TemporaryRoot::TemporaryRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rovendal-machine-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr)
    std::abort();
  path_ = pattern;
}

TemporaryRoot::~TemporaryRoot() {
  std::error_code ignored;
  // Read-only entries would not stop the root user, but give every folder write access anyway.
  std::filesystem::remove_all(path_, ignored);
}

void TemporaryRoot::write(const std::string& relative, const std::string& content) const {
  std::ofstream(path_ + "/" + relative, std::ios::binary) << content;
}

void MachineTest::reopen() {
  machine_.reset();
  Result<std::unique_ptr<EmulatedMachine>> opened = open_emulated_windows(root_.path());
  ASSERT_TRUE(opened.ok()) << opened.error().full_text();
  machine_ = std::move(opened).value();
}

std::string MachineTest::host(const std::string& windows_path) {
  Result<std::string> mapped = machine_->paths().to_host(WinPath(windows_path));
  EXPECT_TRUE(mapped.ok()) << windows_path;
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
  Result<std::unique_ptr<File>> file = files().open(WinPath(windows_path), OpenMode::read);
  if (!file.ok())
    return "<" + file.error().text() + ">";
  std::string content;
  std::byte buffer[4096];
  while (true) {
    Result<std::size_t> count = (*file)->read(buffer);
    if (!count.ok() || *count == 0)
      break;
    content.append(reinterpret_cast<const char*>(buffer), *count);
  }
  return content;
}

std::string read_host(const std::string& host_path) {
  std::ifstream file(host_path, std::ios::binary);
  if (!file)
    return "<missing>";
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace rovendal::platform::testing
