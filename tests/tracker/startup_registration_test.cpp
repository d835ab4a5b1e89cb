/*
 * Tests set_startup_registration and register_startup_from_settings, which turn the startup
 * setting into a scheduled task by running schtasks.exe. The fixture registers the installer and
 * plants a legacy Run-key value. Most tests use the scripted runner: its queued answers decide
 * each schtasks outcome, and its recorded requests are compared with the expected argument lists.
 * Registering records the installer executable before creating the task. Unregistering deletes the
 * task and queries for it only when the delete fails. The last test switches to the machine's own
 * runner and checks the stored task.
 */
#include "tracker/startup/startup_registration.h"

#include <gtest/gtest.h>

#include "platform/task_store.h"
#include "tracker/registry_keys.h"
#include "tracker/startup/startup_task_arguments.h"
#include "tracker_machine.h"

namespace rovendal::tracker {
namespace {

using platform::Hive;
using testing::get_text;
using testing::kInstallerExecutable;
using testing::ScriptedMachine;
using testing::set_text;
using testing::TempMachine;
using testing::win;

// Every scripted request must target exactly this program path.
constexpr std::string_view kSchtasks = "C:\\Windows\\System32\\schtasks.exe";

class StartupRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::run_registered_installer(machine_);
    // A leftover Run-key value; the tests that check it expect registration, refusal and removal
    // all to delete it.
    set_text(machine_, Hive::current_user, kRunKey, "Rovendal", "C:\\Rovendal\\old.exe");
  }

  std::optional<std::string> installer_executable_value() {
    return get_text(machine_, Hive::current_user, kSettingsKey, "InstallerExecutable");
  }
  std::optional<std::string> legacy_run_value() {
    return get_text(machine_, Hive::current_user, kRunKey, "Rovendal");
  }
  std::vector<std::vector<std::string>> schtasks_calls() {
    std::vector<std::vector<std::string>> calls;
    // Any request not aimed at schtasks is reported as a failure; only the argument lists are
    // returned for comparison.
    for (const platform::ProcessRequest& request : machine_.scripted_runner.requests) {
      EXPECT_EQ(request.program.text(), kSchtasks);
      calls.push_back(request.arguments);
    }
    return calls;
  }

  TempMachine temp_;
  ScriptedMachine machine_{temp_.machine()};
};

TEST_F(StartupRegistrationTest, RegisteringRecordsTheExecutableThenCreatesTheTask) {
  std::optional<std::string> value_when_schtasks_ran;
  // Captures the settings value at the moment schtasks runs, which proves the executable is
  // recorded before the task is created.
  machine_.scripted_runner.on_run = [&](const platform::ProcessRequest&) {
    value_when_schtasks_ran = installer_executable_value();
  };

  Result<void> registered = set_startup_registration(machine_, true);
  ASSERT_TRUE(registered.ok()) << registered.error().full_text();
  EXPECT_EQ(value_when_schtasks_ran, kInstallerExecutable);
  EXPECT_EQ(legacy_run_value(), std::nullopt);
  EXPECT_EQ(schtasks_calls(), (std::vector<std::vector<std::string>>{create_startup_task_arguments(
                                  "\"" + std::string(kInstallerExecutable) + "\" --startup")}));
}

TEST_F(StartupRegistrationTest, AFailedCreationKeepsTheRecordedExecutable) {
  // A nonzero exit gives a fixed message, but the executable recorded before the run stays in the
  // settings key.
  machine_.scripted_runner.answer_exit(1);
  Result<void> registered = set_startup_registration(machine_, true);
  ASSERT_FALSE(registered.ok());
  EXPECT_EQ(registered.error().text(), "Failed to create the Rovendal startup task");
  EXPECT_EQ(installer_executable_value(), kInstallerExecutable);

  // When the process cannot be started, the I/O error's own text, with its code appended, becomes
  // the message.
  machine_.scripted_runner.answer(Error::io(2, "The system cannot find the file specified."));
  registered = set_startup_registration(machine_, true);
  ASSERT_FALSE(registered.ok());
  EXPECT_EQ(registered.error().text(), "The system cannot find the file specified. (os error 2)");
}

TEST_F(StartupRegistrationTest, AnUnusableExecutableIsRefusedBeforeAnythingRuns) {
  // Not registered by setup.
  machine_.executable = win("D:\\Downloads\\rovendal-installer.exe");
  testing::write_file(machine_, "D:\\Downloads\\rovendal-installer.exe", "MZ");
  Result<void> registered = set_startup_registration(machine_, true);
  ASSERT_FALSE(registered.ok());
  EXPECT_TRUE(registered.error().text().starts_with("Run Rovendal Manager from the location"));

  // Registered, but its folder name is longer than a task command can hold.
  const std::string folder = "C:\\Program Files\\" + std::string(240, 'R');
  const std::string executable = folder + "\\rovendal-installer.exe";
  testing::write_file(machine_, executable, "MZ");
  // The uninstall entry's InstallLocation marks this long folder as the registered one, so only
  // the length check can refuse it.
  set_text(machine_, Hive::local_machine,
           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovendal Installer",
           "InstallLocation", folder);
  machine_.executable = win(executable);
  registered = set_startup_registration(machine_, true);
  ASSERT_FALSE(registered.ok());
  EXPECT_EQ(registered.error().text(),
            "Rovendal startup task command is longer than the 261 characters Task Scheduler "
            "accepts");

  // Neither refusal ran schtasks or recorded the executable.
  EXPECT_TRUE(machine_.scripted_runner.requests.empty());
  EXPECT_EQ(installer_executable_value(), std::nullopt);
  // The legacy value goes first in either case.
  EXPECT_EQ(legacy_run_value(), std::nullopt);
}

TEST_F(StartupRegistrationTest, UnregisteringSucceedsOnlyWhenTheTaskIsProvenGone) {
  struct Case {
    std::string_view name;
    std::vector<platform::ProcessOutcome> outcomes;  // /Delete, then /Query when it runs
    bool succeeds;
  };
  // A successful delete needs no query. When the delete fails, success requires the query to fail
  // with a not-found message. A listed task, or an access-denied query, leaves the task possibly
  // present, so removal fails.
  const Case cases[] = {
      {"deleted", {{0, "SUCCESS", ""}}, true},
      {"there was no task",
       {{1, "", "ERROR: The system cannot find the file specified."},
        {1, "", "ERROR: The system cannot find the file specified."}},
       true},
      {"the task is still there",
       {{1, "", "ERROR: Access is denied."}, {0, "TaskName", ""}},
       false},
      {"the query was refused",
       {{1, "", "ERROR: Access is denied."}, {1, "", "ERROR: Access is denied."}},
       false},
  };
  for (const Case& c : cases) {
    // Cleared for each case so schtasks_calls sees only this case's requests.
    machine_.scripted_runner.requests.clear();
    for (const platform::ProcessOutcome& outcome : c.outcomes) {
      machine_.scripted_runner.answer(outcome);
    }
    Result<void> unregistered = set_startup_registration(machine_, false);
    EXPECT_EQ(unregistered.ok(), c.succeeds) << c.name;
    if (!c.succeeds) {
      EXPECT_EQ(unregistered.error().text(), "Failed to remove the Rovendal startup task")
          << c.name;
    }
    std::vector<std::vector<std::string>> expected_calls = {delete_startup_task_arguments()};
    // The query runs only after a failed delete, which here is every case with a second outcome.
    if (c.outcomes.size() > 1)
      expected_calls.push_back(query_startup_task_arguments());
    EXPECT_EQ(schtasks_calls(), expected_calls) << c.name;
  }
  EXPECT_EQ(legacy_run_value(), std::nullopt);
  EXPECT_EQ(installer_executable_value(), std::nullopt);
}

TEST_F(StartupRegistrationTest, TheSettingDecidesTheDirection) {
  struct Case {
    std::optional<std::uint32_t> run_on_startup;  // nothing: the value is missing
    std::vector<std::string> first_call;
  };
  const Case cases[] = {
      {std::nullopt,
       create_startup_task_arguments("\"" + std::string(kInstallerExecutable) + "\" --startup")},
      {1, create_startup_task_arguments("\"" + std::string(kInstallerExecutable) + "\" --startup")},
      {0, delete_startup_task_arguments()},
  };
  for (const Case& c : cases) {
    // The first case runs before any value is written, so a missing RunOnStartup means create;
    // later cases write a DWORD in the 64-bit view.
    if (c.run_on_startup) {
      ASSERT_TRUE(machine_.registry()
                      .set_value(Hive::current_user, kSettingsKey, "RunOnStartup",
                                 platform::RegistryValue::dword(*c.run_on_startup),
                                 platform::RegistryView::view64)
                      .ok());
    }
    machine_.scripted_runner.requests.clear();
    // Only the first request is compared, because it alone shows whether the setting led to create
    // or delete.
    ASSERT_TRUE(register_startup_from_settings(machine_).ok());
    ASSERT_FALSE(machine_.scripted_runner.requests.empty());
    EXPECT_EQ(machine_.scripted_runner.requests.front().arguments, c.first_call);
  }
}

// Against the machine's own Task Scheduler stand-in: the argument lists create the task the
// background update needs, and removal is idempotent.
TEST_F(StartupRegistrationTest, TheTaskSchedulerRoundTrip) {
  // The machine's runner stores created tasks under the temp root's tasks folder, which the store
  // reads back.
  machine_.use_machine_runner = true;
  const platform::TaskStore store(temp_.host_root() + "/tasks");

  Result<void> registered = set_startup_registration(machine_, true);
  ASSERT_TRUE(registered.ok()) << registered.error().full_text();
  Result<std::vector<platform::ScheduledTask>> tasks = store.read();
  ASSERT_TRUE(tasks.ok()) << tasks.error().full_text();
  ASSERT_EQ(tasks->size(), 1u);
  EXPECT_EQ(tasks->front().name, "Rovendal Background Update");
  EXPECT_EQ(tasks->front().schedule, "ONLOGON");
  EXPECT_EQ(tasks->front().delay, "0001:00");
  EXPECT_EQ(tasks->front().run_level, "HIGHEST");
  EXPECT_EQ(tasks->front().command, "\"" + std::string(kInstallerExecutable) + "\" --startup");

  // Registering again replaces the task.
  ASSERT_TRUE(set_startup_registration(machine_, true).ok());
  // The store still holds one task, so creating again replaces the task of the same name.
  EXPECT_EQ(store.read()->size(), 1u);

  // Two removals in a row both succeed and leave the store empty, so removing an absent task is
  // not an error.
  for (int round = 0; round < 2; ++round) {
    Result<void> unregistered = set_startup_registration(machine_, false);
    ASSERT_TRUE(unregistered.ok()) << round << ": " << unregistered.error().full_text();
    EXPECT_TRUE(store.read()->empty());
  }
}

}  // namespace
}  // namespace rovendal::tracker
