// Runs the real rovendal-installer as a child process on a fresh machine root.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/crash_point.h"
#include "services/error_log.h"
#include "support/child_process.h"
#include "support/registry_checks.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsKey = "SOFTWARE\\Kestrane Technologies\\Rovendal";

class ProcessModesTest : public test_support::MachineFixture {
 protected:
  test_support::ChildOutcome run(const std::vector<std::string>& arguments) {
    return test_support::run_program(
        ROVENDAL_INSTALLER_PATH, arguments,
        {{"ROVENDAL_MACHINE_ROOT", root()}, test_support::own_processes_only()}, "", root());
  }
  std::string error_log() {
    const std::string path = host(services::error_log_path(machine()).text());
    return fs::exists(path) ? read_host_file(path) : std::string();
  }
};

struct ModeCase {
  std::vector<std::string> arguments;
  int exit_code;
  std::string logged;  // the label and the start of the message that the run logs
  bool only_entry;     // a window-less job logs nothing else
};

// The machine has no registered installer, so the uninstall and the logon task are refused.
// Without a display the windowed start fails into the start-failure path.
TEST_F(ProcessModesTest, ExitCodesAndPrecedence) {
  const ModeCase cases[] = {
      {{"--uninstall-rovendal", "--register-startup", "--background"},
       1,
       "] uninstall Rovendal: Run Rovendal Manager from the location selected in setup.",
       true},
      {{"--unregister-startup", "--register-startup"},
       1,
       "] register Rovendal startup task: Run Rovendal Manager from the location selected in "
       "setup.",
       true},
      // No task is registered, so removing it succeeds and logs nothing.
      {{"--background", "--unregister-startup"}, 0, "", false},
      // Nothing is installed, so the background update has nothing to do and says nothing.
      {{"--startup", "--background"}, 0, "", false},
      {{"--Background"}, 1, "] start Rovendal Manager window: WebView2 failed to start: ", false},
      {{"--background=yes", "uninstall-rovendal"}, 1, "] start Rovendal Manager window: ", false},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    fs::remove_all(fs::path(host(services::error_log_path(machine()).text())).parent_path());
    const test_support::ChildOutcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.standard_error;
    const std::string log = error_log();
    if (c.logged.empty()) {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    if (c.only_entry) {
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
  }
}

TEST_F(ProcessModesTest, WindowLessJobsLeaveTheWindowedStartAlone) {
  run({"--background"});
  run({"--unregister-startup"});
  // No settings defaults, no browser data folder.
  EXPECT_TRUE(test_support::registry_key_missing(machine().registry(), platform::Hive::current_user,
                                                 kSettingsKey));
  auto base = machine().known_folders().get(platform::KnownFolder::local_app_data);
  ASSERT_TRUE(base.ok());
  EXPECT_FALSE(fs::exists(host(base->text()) + "/com.kestrane.rovendal-installer"));

  // "--register-startup" makes sure the settings key exists before it fails.
  run({"--register-startup"});
  EXPECT_TRUE(test_support::registry_key_exists(machine().registry(), platform::Hive::current_user,
                                                kSettingsKey));
}

TEST_F(ProcessModesTest, WindowedStartPreparesThenFailsIntoTheStartFailurePath) {
  fs::create_directories(host("C:\\Rovendal"));
  std::ofstream(host("C:\\Rovendal") + "/rovendal-installer.exe") << "stale copy";
  auto base = machine().known_folders().get(platform::KnownFolder::local_app_data);
  ASSERT_TRUE(base.ok());
  const std::string data_folder = host(base->text()) + "/com.kestrane.rovendal-installer";
  fs::create_directories(data_folder + "/EBWebView");

  const test_support::ChildOutcome outcome = run({"--installer-update-failed"});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_FALSE(fs::exists(host("C:\\Rovendal") + "/rovendal-installer.exe"));
  EXPECT_TRUE(test_support::registry_key_exists(machine().registry(), platform::Hive::current_user,
                                                kSettingsKey));
  const std::string log = error_log();
  EXPECT_NE(log.find("] register Rovendal startup task: Run Rovendal Manager from the location"),
            std::string::npos);
  EXPECT_NE(log.find("] apply installer update: The silent installer process returned a non-zero "
                     "exit code\n"),
            std::string::npos);
  EXPECT_NE(log.find(" | old profile moved to "), std::string::npos) << log;
  bool moved = false;
  for (const auto& entry : fs::directory_iterator(data_folder)) {
    moved |= entry.path().filename().string().starts_with("EBWebView.unusable-");
  }
  EXPECT_TRUE(moved);
  // Without a display the message goes to standard error.
  EXPECT_NE(outcome.standard_error.find("Details were saved for Rovendal Support in:"),
            std::string::npos)
      << outcome.standard_error;
}

TEST_F(ProcessModesTest, CrashPointsAreListedOnePerLine) {
  const test_support::ChildOutcome outcome = run({"--crash-points"});
  EXPECT_EQ(outcome.exit_code, 0);
  std::string expected;
  for (std::string_view name : all_crash_points())
    expected += std::string(name) + "\n";
  EXPECT_EQ(outcome.standard_output, expected);
}

}  // namespace
}  // namespace rovendal::shell
