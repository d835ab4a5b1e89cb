#pragma once

// An emulated machine for the diagnostic tests: a fixed clock, helpers that seed files with chosen
// modification times, registry values, and the whole seeded machine of the golden reports.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "platform/emulated_paths.h"
#include "platform/machine.h"

namespace rovendal::diagnostics::testing {

// The moment every diagnostic test collects at: 2025-03-07 09:05:01 UTC.
inline constexpr std::int64_t kNow = 1741338301;

class FixedClock final : public Clock {
 public:
  std::int64_t unix_seconds() override { return now; }
  std::chrono::steady_clock::time_point steady_now() override {
    return std::chrono::steady_clock::now();
  }
  void sleep_for(std::chrono::milliseconds) override {}
  std::int64_t now = kNow;
};

// The emulated machine with the clock fixed.
class FixedClockMachine final : public platform::Machine {
 public:
  explicit FixedClockMachine(platform::Machine& real) : real_(real) {}
  platform::FileSystem& files() override { return real_.files(); }
  platform::Registry& registry() override { return real_.registry(); }
  platform::Environment& environment() override { return real_.environment(); }
  platform::KnownFolders& known_folders() override { return real_.known_folders(); }
  platform::ProcessList& processes() override { return real_.processes(); }
  platform::ProcessRunner& runner() override { return real_.runner(); }
  Clock& clock() override { return clock_; }
  platform::Accounts& accounts() override { return real_.accounts(); }
  Result<platform::WinPath> current_executable() override { return real_.current_executable(); }

  FixedClock& fixed_clock() { return clock_; }

 private:
  platform::Machine& real_;
  FixedClock clock_;
};

class DiagnosticMachine {
 public:
  DiagnosticMachine() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "diagnostics-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
    std::filesystem::create_directories(root_ + "/drive_d");
    auto opened = platform::open_emulated_machine(root_);
    if (!opened.ok()) {
      ADD_FAILURE() << opened.error().full_text();
      return;
    }
    real_ = std::move(opened).value();
    machine_ = std::make_unique<FixedClockMachine>(*real_);
  }
  ~DiagnosticMachine() {
    machine_.reset();
    real_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  DiagnosticMachine(const DiagnosticMachine&) = delete;
  DiagnosticMachine& operator=(const DiagnosticMachine&) = delete;

  FixedClockMachine& machine() { return *machine_; }
  platform::FileSystem& files() { return machine_->files(); }
  const std::string& root() const { return root_; }

  std::string host(std::string_view windows_path) const {
    auto mapped =
        platform::EmulatedPaths(root_).to_host(platform::WinPath(std::string(windows_path)));
    EXPECT_TRUE(mapped.ok()) << windows_path;
    return mapped.ok() ? *mapped : std::string();
  }

  void folder(std::string_view path) {
    auto made = files().create_directories(platform::WinPath(std::string(path)));
    ASSERT_TRUE(made.ok()) << path << ": " << made.error().full_text();
  }

  // Writes `content` to `path` and dates it `age_seconds` before kNow.
  void file(std::string_view path, std::string_view content, std::int64_t age_seconds = 0) {
    const platform::WinPath file_path{std::string(path)};
    if (auto parent = file_path.parent())
      folder(parent->text());
    auto opened = files().open(file_path, platform::OpenMode::create_or_truncate);
    ASSERT_TRUE(opened.ok()) << path << ": " << opened.error().full_text();
    ASSERT_TRUE((*opened)->write_all(content).ok());
    ASSERT_TRUE((*opened)->close().ok());
    date(path, kNow - age_seconds);
  }

  std::string read_windows(const std::string& path) const {
    std::ifstream in(host(path), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // A file written through the host, for names the emulated Windows machine refuses.
  void host_file(std::string_view folder, std::string_view name, std::string_view content,
                 std::int64_t age_seconds = 0) {
    const std::string path = host(folder) + "/" + std::string(name);
    std::ofstream(path, std::ios::binary) << content;
    const struct timespec times[2] = {{kNow - age_seconds, 0}, {kNow - age_seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }

  void date(std::string_view path, std::int64_t unix_seconds) {
    const struct timespec times[2] = {{unix_seconds, 0}, {unix_seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host(path).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }

  void link(std::string_view target, std::string_view link_path, bool directory = false) {
    auto made = files().create_link(platform::WinPath(std::string(target)),
                                    platform::WinPath(std::string(link_path)), directory);
    ASSERT_TRUE(made.ok()) << link_path << ": " << made.error().full_text();
  }

  void registry_text(platform::Hive hive, std::string_view key, std::string_view name,
                     std::string_view value) {
    ASSERT_TRUE(machine_->registry()
                    .set_value(hive, key, name, platform::RegistryValue::string(value),
                               platform::RegistryView::view64)
                    .ok());
  }

  void registry_value(platform::Hive hive, std::string_view key, std::string_view name,
                      const platform::RegistryValue& value) {
    ASSERT_TRUE(machine_->registry()
                    .set_value(hive, key, name, value, platform::RegistryView::view64)
                    .ok());
  }

 private:
  std::string root_;
  std::unique_ptr<platform::Machine> real_;
  std::unique_ptr<FixedClockMachine> machine_;
};

}  // namespace rovendal::diagnostics::testing
