// The real rovendal-installer run with "--background" on a seeded machine, against the loopback
// release service: its main roads, and a kill at every step of an update.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "background_world.h"
#include "base/crash_point.h"
#include "files/operation_lock.h"
#include "support/child_process.h"

namespace rovendal::update {
namespace {

using test_support::ChildOutcome;
using testing::BackgroundWorld;
using testing::release_a;
using testing::release_features;
using testing::release_major;
using testing::release_patch;
using tracker::RollbackInfo;
using tracker::testing::RunningGame;

// The error-log prefix of a postponed run. run() searches for it only in the part of the log
// written by the latest attempt.
constexpr std::string_view kPostponed = "Update postponed while running: ";

// One line of "<machine root>/runner/commands.jsonl" per program the machine started.
std::vector<nlohmann::json> started_programs(const std::string& root) {
  std::vector<nlohmann::json> records;
  std::ifstream in(root + "/runner/commands.jsonl");
  // Each line is parsed as its own JSON value. A malformed line throws from nlohmann::json::parse
  // and fails the test.
  for (std::string line; std::getline(in, line);)
    records.push_back(nlohmann::json::parse(line));
  return records;
}

std::size_t toast_processes(const std::string& root) {
  // Counts only detached PowerShell runs whose extra environment names ROVENDAL_TOAST_TITLE; these
  // tests treat each one as a single announcement.
  std::size_t count = 0;
  for (const nlohmann::json& record : started_programs(root)) {
    const std::string program = record.value("program", "");
    const auto& names = record["extra_environment"];
    if (program.ends_with("\\powershell.exe") && record.value("detached", false) &&
        std::find(names.begin(), names.end(), "ROVENDAL_TOAST_TITLE") != names.end())
      ++count;
  }
  return count;
}

class BackgroundProcessTest : public ::testing::Test {
 protected:
  // scratch() is the working directory given to each child run, so it must exist before the first
  // run.
  void SetUp() override { std::filesystem::create_directories(scratch()); }

  std::string scratch() const { return world.world.root() + "/scratch"; }

  // crash_at is passed through as ROVENDAL_CRASH_AT. The other entries point the child at the
  // machine root, the loopback services and their CA file.
  std::map<std::string, std::string> environment(const std::string& crash_at) const {
    const NetworkConfig& config = world.world.config;
    return {{"ROVENDAL_MACHINE_ROOT", world.world.root()},
            test_support::own_processes_only(),
            {"ROVENDAL_SELF_EXE", std::string(tracker::testing::kRegisteredInstaller)},
            {"ROVENDAL_RELEASE_SERVICE_URL", config.release_service_url},
            {"ROVENDAL_FILE_STORE_URL", config.file_store_url},
            {"ROVENDAL_RELEASE_STORE_URL", config.release_store_url},
            {"ROVENDAL_CA_FILE", world.world.ca_file()},
            {"ROVENDAL_CRASH_AT", crash_at}};
  }

  // Runs the program with `arguments`. The program sees every process of the host, and other tests
  // may run programs named like a game at any moment: a run that this test did not expect to be
  // postponed, but was, changed nothing, so its log line is taken back and it runs again.
  ChildOutcome run(const std::vector<std::string>& arguments, const std::string& crash_at = "",
                   bool game_running_here = false) {
    const std::string log_path = services::error_log_path(world.machine).text();
    // There are at most 51 attempts, and attempt 50 returns whatever happened. A host that keeps
    // running game-named programs therefore ends the loop rather than spinning.
    for (int attempt = 0;; ++attempt) {
      const std::string log_before = world.error_log();
      ChildOutcome outcome = test_support::run_program(ROVENDAL_INSTALLER_PATH, arguments,
                                                       environment(crash_at), "", scratch());
      const std::string log = world.error_log();
      // Searching from the old log length finds only the lines this attempt appended.
      const bool postponed = log.find(kPostponed, log_before.size()) != std::string::npos;
      if (game_running_here || !postponed || attempt == 50)
        return outcome;
      // Puts the log back as it was before the attempt, dropping the postponement line, so later
      // checks for an empty log still hold.
      world.world.write_state_noise(log_path, log_before);
    }
  }

  ChildOutcome run_background(const std::string& crash_at = "") {
    return run({"--background"}, crash_at);
  }

  BackgroundWorld world;
};

TEST_F(BackgroundProcessTest, InstallsTheNewestReleaseAndAnnouncesIt) {
  world.install(release_a());
  const ChildOutcome outcome = run_background();
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_EQ(world.error_log(), "");
  EXPECT_EQ(world.files_now(), world.files_of(release_features()));
  EXPECT_EQ(world.installed(), BackgroundWorld::metadata_of(release_features()));
  // The rollback record pairs the release installed before (1.0.0) with the one now installed
  // (1.1.0), both on production.
  EXPECT_EQ(world.rollback_info(), (RollbackInfo{"1.0.0", "production", "1.1.0", "production"}));
  EXPECT_EQ(toast_processes(world.world.root()), 1u);
  EXPECT_EQ(world.world.leftovers(), std::vector<std::string>{});
  // The update lock file must be gone once the run ends.
  EXPECT_FALSE(world.world.exists(kUpdateLockPath));
}

TEST_F(BackgroundProcessTest, SilentWhenUpdatesAreOffNothingIsInstalledOrTheBranchIsInactive) {
  // Nothing installed.
  EXPECT_EQ(run_background().exit_code, 0);
  EXPECT_EQ(world.error_log(), "");
  // With nothing installed, the run sends no request to the release service.
  EXPECT_EQ(world.world.service().requests().size(), 0u);

  world.install(release_a());
  // An AutoUpdate value of 0 in the settings key turns background updates off, so the request
  // count stays where it was.
  ASSERT_TRUE(world.machine.registry()
                  .set_value(platform::Hive::current_user, testing::kSettingsKey, "AutoUpdate",
                             platform::RegistryValue::dword(0), platform::RegistryView::view64)
                  .ok());
  const std::size_t requests = world.world.service().requests().size();
  EXPECT_EQ(run_background().exit_code, 0);
  EXPECT_EQ(world.world.service().requests().size(), requests);

  ASSERT_TRUE(world.machine.registry()
                  .set_value(platform::Hive::current_user, testing::kSettingsKey, "AutoUpdate",
                             platform::RegistryValue::dword(1), platform::RegistryView::view64)
                  .ok());
  // Updates are back on, but the branch list marks the branch inactive, so no download is
  // requested.
  world.serve(testing::branch_list_body("inactive", "1.1.0"),
              testing::latest_body(release_features()));
  EXPECT_EQ(run_background().exit_code, 0);
  EXPECT_EQ(world.download_requests("c1"), 0u);

  EXPECT_EQ(world.error_log(), "");
  // None of the three silent runs announced anything or changed the files.
  EXPECT_EQ(toast_processes(world.world.root()), 0u);
  EXPECT_EQ(world.files_now(), world.files_of(release_a()));
}

TEST_F(BackgroundProcessTest, PostponesWhileAGameRuns) {
  world.install(release_a());
  world.serve_latest(release_patch());
  ASSERT_EQ(run_background().exit_code, 0);
  // The snapshot left by the update to the patch release. It is compared after the postponed run
  // to show it was not touched.
  const std::optional<std::string> snapshot = world.rollback_json();
  ASSERT_TRUE(snapshot);
  world.serve_latest(release_features());
  {
    // The game is visible only inside this block. run is told the postponement is expected, so it
    // does not retry.
    RunningGame game(world.world.machine);
    const ChildOutcome outcome = run({"--background"}, "", true);
    EXPECT_EQ(outcome.exit_code, 0);
  }
  const std::string log = world.error_log();
  EXPECT_NE(log.find("] background Rovendal update: Update postponed while running: Euro Truck "
                     "Simulator 2"),
            std::string::npos)
      << log;
  EXPECT_EQ(world.files_now(), world.files_of(release_patch()));
  EXPECT_EQ(world.rollback_json(), snapshot);
  EXPECT_EQ(world.world.leftovers(), std::vector<std::string>{});
}

TEST_F(BackgroundProcessTest, AnnouncesAMajorVersionWithoutDownloadingIt) {
  world.install(release_a());
  world.serve_latest(release_major());
  EXPECT_EQ(run_background().exit_code, 0);
  EXPECT_EQ(toast_processes(world.world.root()), 1u);
  // A major release is announced with one toast, but its download is not requested and the files
  // stay on release A.
  EXPECT_EQ(world.download_requests("b1"), 0u);
  EXPECT_EQ(world.error_log(), "");
  EXPECT_EQ(world.files_now(), world.files_of(release_a()));
}

// "--startup" together with "--background" runs the update once without a window.
TEST_F(BackgroundProcessTest, BackgroundWinsOverStartup) {
  world.install(release_a());
  const ChildOutcome outcome = run({"--startup", "--background"});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_EQ(world.files_now(), world.files_of(release_features()));
  EXPECT_EQ(world.error_log(), "");
}

// With A installed by the page and P by an earlier background update (its snapshot leads back to
// A), the update to C is killed at a step. The next run (the release service now naming P as
// the newest, so that it only finishes what was cut off) must find P or C whole and installed, the
// snapshot that belongs to it, and nothing left behind.
class BackgroundCrashTest : public BackgroundProcessTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(BackgroundCrashTest, NextRunFindsOneWholeReleaseAndTheMatchingSnapshot) {
  world.install(release_a());
  world.serve_latest(release_patch());
  ASSERT_EQ(run_background().exit_code, 0);
  const std::optional<std::string> earlier_snapshot = world.rollback_json();
  ASSERT_TRUE(earlier_snapshot);
  world.serve_latest(release_features());

  // The child is killed at the named step and exits with 128 + SIGKILL. Any other code means the
  // step was not reached.
  const ChildOutcome crashed = run_background(GetParam());
  ASSERT_EQ(crashed.exit_code, 128 + SIGKILL)
      << "the update never reached " << GetParam() << "; " << world.error_log();

  // Serving P again leaves the recovery run with nothing new to install, so it can only finish or
  // undo the interrupted update.
  world.serve_latest(release_patch());
  const ChildOutcome recovered = run_background();
  ASSERT_EQ(recovered.exit_code, 0);
  EXPECT_EQ(world.error_log(), "");
  EXPECT_EQ(world.world.leftovers(), std::vector<std::string>{});
  EXPECT_FALSE(world.world.exists(kUpdateLockPath));
  const auto found = world.files_now();
  // Either outcome is accepted: C whole with a rollback record from 1.0.1 to 1.1.0, or P whole
  // with the snapshot unchanged byte for byte.
  if (found == world.files_of(release_features())) {
    EXPECT_EQ(world.installed(), BackgroundWorld::metadata_of(release_features()));
    EXPECT_EQ(world.rollback_info(), (RollbackInfo{"1.0.1", "production", "1.1.0", "production"}));
  } else {
    EXPECT_EQ(found, world.files_of(release_patch())) << "the files are a mix of releases";
    EXPECT_EQ(world.installed(), BackgroundWorld::metadata_of(release_patch()));
    EXPECT_EQ(world.rollback_json(), earlier_snapshot);
  }
}

// The part before a colon must be a crash point the program knows, which
// EveryPointUsedHereIsListed checks. The whole string is passed to the child unchanged.
const char* const kCrashPoints[] = {
    "lock.after_write",        "download.after_file:2",          "update.after_downloads",
    "snapshot.after_backup:2", "snapshot.after_metadata",        "update.after_snapshot",
    "install.after_record",    "replace.after_stage_file:2",     "replace.after_stage",
    "replace.after_backup:1",  "replace.after_swap:2",           "replace.after_swap:4",
    "replace.after_swaps",     "replace.after_backup_removed:2", "install.after_files",
    "finalize.after_manifest", "finalize.after_locations",       "finalize.after_release",
    "finalize.after_plugins",  "install.after_finalize",         "snapshot.after_previous_moved",
    "snapshot.after_promote",  "install.after_record_removed",
};

// Test names are built from the crash point with every non-alphanumeric character turned into an
// underscore, since gtest accepts only such names.
INSTANTIATE_TEST_SUITE_P(EveryStep, BackgroundCrashTest, ::testing::ValuesIn(kCrashPoints),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           }
                           return name;
                         });

TEST(BackgroundCrashPointsTest, EveryPointUsedHereIsListed) {
  const auto& listed = all_crash_points();
  for (std::string name : kCrashPoints) {
    // Strips any colon suffix. When there is no colon, find returns npos and substr keeps the
    // whole name.
    name = name.substr(0, name.find(':'));
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
  }
}

}  // namespace
}  // namespace rovendal::update
