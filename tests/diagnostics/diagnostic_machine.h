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
#include "platform/machine.h"
#include "support/fixed_clock.h"
#include "support/host_files.h"
#include "support/own_child_processes_linux.h"
#include "support/temp_machine.h"

namespace rovendal::diagnostics::testing {

// The moment every diagnostic test collects at: 2025-03-07 09:05:01 UTC.
inline constexpr std::int64_t kNow = 1741338301;

// The emulated machine with the clock fixed at kNow. Its processes are the children of the test
// alone, so that the programs named like a game that other tests start meanwhile are not seen
// as running games.
class FixedClockMachine final : public platform::Machine {
 public:
  explicit FixedClockMachine(platform::Machine& real)
      : real_(real), processes_(test_support::own_child_processes()) {}
  platform::FileSystem& files() override { return real_.files(); }
  platform::Registry& registry() override { return real_.registry(); }
  platform::Environment& environment() override { return real_.environment(); }
  platform::KnownFolders& known_folders() override { return real_.known_folders(); }
  platform::ProcessList& processes() override { return *processes_; }
  platform::ProcessRunner& runner() override { return real_.runner(); }
  Clock& clock() override { return clock_; }
  platform::Accounts& accounts() override { return real_.accounts(); }
  Result<platform::WinPath> current_executable() override { return real_.current_executable(); }
  const TestHooks& test_hooks() override { return real_.test_hooks(); }

 private:
  platform::Machine& real_;
  std::unique_ptr<platform::ProcessList> processes_;
  test_support::FixedClock clock_{kNow};
};

// A fresh machine with drives C: and D: and helpers that seed it with dated files.
class DiagnosticMachine {
 public:
  DiagnosticMachine() : temp_("diagnostics-test", "d"), machine_(temp_.machine()) {}

  FixedClockMachine& machine() { return machine_; }
  platform::FileSystem& files() { return machine_.files(); }
  const std::string& root() const { return temp_.root(); }
  std::string host(std::string_view windows_path) const {
    return temp_.host(std::string(windows_path));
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
    return test_support::read_host_file(host(path)).value_or("");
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
    temp_.link(std::string(target), std::string(link_path), directory);
  }

  void registry_text(platform::Hive hive, std::string_view key, std::string_view name,
                     std::string_view value) {
    ASSERT_TRUE(machine_.registry()
                    .set_value(hive, key, name, platform::RegistryValue::string(value),
                               platform::RegistryView::view64)
                    .ok());
  }

  void registry_value(platform::Hive hive, std::string_view key, std::string_view name,
                      const platform::RegistryValue& value) {
    ASSERT_TRUE(
        machine_.registry().set_value(hive, key, name, value, platform::RegistryView::view64).ok());
  }

 private:
  test_support::TempMachine temp_;
  FixedClockMachine machine_;
};

}  // namespace rovendal::diagnostics::testing
