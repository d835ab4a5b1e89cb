/*
 * Runs the install helper as a separate process with ROVENDAL_CRASH_AT naming a crash point, so
 * that the process is killed part way through an install, upgrade or rollback. It then runs the
 * helper again (recover, the same command, or a rollback) and checks four outcomes: one whole
 * release is in place, no leftovers or update lock remain, and the rollback info and suppressed
 * version match what happened. Each parameter pairs a Scenario, which prepare() sets up through
 * InstallWorld, with one crash point. RestoreCrashTest also makes finalisation fail, so its
 * crashes land during the restore. Further tests cover a running game, a changed staged file, and
 * whether the crash points used are listed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/crash_point.h"
#include "files/operation_lock.h"
#include "install_world.h"
#include "platform/registry.h"
#include "tracker/install_commands.h"

namespace rovendal::tracker {
namespace {

using testing::InstallWorld;
using testing::kEts2Plugins;
using testing::release_a;
using testing::release_b;
using testing::TestRelease;

// describe() uses these values as indexes into its name array, so the enumerators must stay in
// this order and that array must grow with them.
enum class Scenario {
  first_install,   // nothing installed; A is installed
  upgrade,         // A installed; B replaces it with a snapshot of A
  second_upgrade,  // A then B installed (snapshot of A); A replaces B with a snapshot of B
  rollback,        // A then B installed; the user rolls back to A
};

// Only the part of crash_at before any ':' is checked against all_crash_points by
// InstallCrashPointsTest.
struct CrashCase {
  Scenario scenario;
  const char* crash_at;  // ROVENDAL_CRASH_AT
};

// Example: {upgrade, "replace.after_swap:3"} gives "upgrade at replace.after_swap:3"; case_name
// turns this into the test name.
std::string describe(const CrashCase& crash) {
  static const char* names[] = {"first_install", "upgrade", "second_upgrade", "rollback"};
  return std::string(names[static_cast<int>(crash.scenario)]) + " at " + crash.crash_at;
}

// Lets gtest print a CrashCase by its description in failure messages instead of as raw bytes.
void PrintTo(const CrashCase& crash, std::ostream* out) {
  *out << describe(crash);
}

// Runs the helper process to its end; answers how it ended and the line it answered.
struct HelperEnd {
  // True only when the helper ended by a signal; exit_code then stays -1. A failed pipe or spawn
  // returns the defaults: not killed, exit -1, and an empty answer.
  bool killed = false;
  int exit_code = -1;
  std::string answer;  // "ok", "ok {reply}" or the failure text
};

// Starts the helper with argv = helper path, world root, then the given arguments. Its standard
// output goes into a pipe, which is read to EOF and then waited on. The answer is the output with
// trailing newlines removed.
HelperEnd run_helper(InstallWorld& world, const std::vector<std::string>& arguments,
                     const std::string& crash_at,
                     const std::vector<std::string>& extra_environment = {}) {
  std::vector<std::string> args = {ROVENDAL_TRACKER_INSTALL_HELPER, world.root()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment;
  // Every inherited ROVENDAL_ variable is dropped, so settings from the test runner's own
  // environment cannot reach the helper; only the ones set below apply.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!text.starts_with("ROVENDAL_"))
      environment.push_back(text);
  }
  environment.push_back("ROVENDAL_FILE_STORE_URL=" + world.config.file_store_url);
  environment.push_back("ROVENDAL_RELEASE_SERVICE_URL=" + world.config.release_service_url);
  environment.push_back("ROVENDAL_RELEASE_STORE_URL=" + world.config.release_store_url);
  environment.push_back("ROVENDAL_CA_FILE=" + world.ca_file());
  // An empty crash_at adds no variable, so the helper runs to its end.
  if (!crash_at.empty())
    environment.push_back("ROVENDAL_CRASH_AT=" + crash_at);
  // Extra variables go last, after the world's settings.
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  // argv and envp hold pointers into the strings of args and environment, so those vectors must
  // not change until posix_spawn has returned.
  std::vector<char*> argv, envp;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment)
    envp.push_back(variable.data());
  envp.push_back(nullptr);
  int output[2];
  // Both pipe ends are close-on-exec; the dup2 action below gives the child a copy at descriptor 1
  // without that flag, so stdout is the only pipe end it keeps.
  if (pipe2(output, O_CLOEXEC) != 0)
    return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end; otherwise the read loop below never sees EOF and blocks
  // after the child exits.
  close(output[1]);
  if (spawned != 0) {
    close(output[0]);
    return {};
  }
  std::string answer;
  char buffer[4096];
  // The pipe is drained before waitpid, so a child writing more than the pipe holds cannot block
  // while the parent waits on it.
  for (ssize_t count; (count = read(output[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(count));
  close(output[0]);
  // Stripping trailing newlines lets callers compare the answer directly with ok_reply(), e.g. "ok
  // {...}\n" becomes "ok {...}".
  while (!answer.empty() && answer.back() == '\n')
    answer.pop_back();
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status))
    return {true, -1, answer};
  return {false, WEXITSTATUS(status), answer};
}

// Builds the exact success line the helper prints: "ok " followed by the JSON dump of the
// release's version, the "production" channel and its build id.
std::string ok_reply(const TestRelease& release) {
  return "ok " + to_json(InstalledMetadata{release.version, "production", release.build_id}).dump();
}

// first_install and second_upgrade both install 1.0.0/a1: over nothing in one, over B in the
// other. upgrade installs 2.0.0/b1, and rollback takes no arguments. The final return {} is
// reached only for a value outside the enum.
std::vector<std::string> change_arguments(Scenario scenario) {
  const std::string ets2(testing::kEts2Folder);
  switch (scenario) {
    case Scenario::first_install:
    case Scenario::second_upgrade:
      return {"install", "1.0.0", "a1", ets2};
    case Scenario::upgrade:
      return {"install", "2.0.0", "b1", ets2};
    case Scenario::rollback:
      return {"rollback"};
  }
  return {};
}

class InstallCrashTest : public ::testing::TestWithParam<CrashCase> {
 protected:
  // first_install starts empty, upgrade starts with A, and second_upgrade and rollback start with
  // A then B. A failing ASSERT here returns only from prepare(), which is why every caller checks
  // HasFatalFailure() next.
  void prepare(Scenario scenario) {
    if (scenario == Scenario::first_install)
      return;
    ASSERT_TRUE(world.install(release_a()).ok());
    if (scenario != Scenario::upgrade) {
      ASSERT_TRUE(world.install(release_b()).ok());
    }
  }

  // The release whose files are in place, checked to be whole and to match the installed state.
  std::optional<TestRelease> whole_release_in_place() {
    const std::vector<std::string> folders = {std::string(kEts2Plugins)};
    const auto found = world.installed_files(folders);
    // Compares the plugin folder's files with A, then B, then nothing installed. The first exact
    // match also has its installed metadata checked, which must be absent for nothing installed.
    // Nothing installed comes back as a release versioned "none"; a folder matching none of the
    // three adds a failure and returns nullopt.
    for (const std::optional<TestRelease>& candidate :
         {std::optional<TestRelease>(release_a()), std::optional<TestRelease>(release_b()),
          std::optional<TestRelease>()}) {
      if (found != world.expected_files(candidate, folders))
        continue;
      const std::optional<std::string> metadata = world.installed_metadata_json();
      if (!candidate) {
        EXPECT_EQ(metadata, std::nullopt);
      } else {
        EXPECT_EQ(metadata,
                  to_json(InstalledMetadata{candidate->version, "production", candidate->build_id})
                      .dump());
      }
      return candidate ? candidate : std::optional<TestRelease>(TestRelease{"none", "", {}});
    }
    ADD_FAILURE() << "the installed files are a mix of releases";
    return std::nullopt;
  }

  InstallWorld world;
};

// The crash run must end by a signal; if it exits normally, the crash point was never reached and
// the case tests nothing. The no-argument recover run must then exit 0 and leave nothing behind.
TEST_P(InstallCrashTest, NextRunFindsOneWholeReleaseAndNoLeftovers) {
  const CrashCase crash = GetParam();
  prepare(crash.scenario);
  ASSERT_FALSE(HasFatalFailure());

  const HelperEnd crashed = run_helper(world, change_arguments(crash.scenario), crash.crash_at);
  ASSERT_TRUE(crashed.killed) << "the change never reached " << crash.crash_at;

  const HelperEnd recovered = run_helper(world, {"recover"}, "");
  ASSERT_EQ(recovered.exit_code, 0);
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
  EXPECT_FALSE(world.exists(kUpdateLockPath));

  const std::optional<TestRelease> release = whole_release_in_place();
  ASSERT_TRUE(release);
  const std::optional<RollbackInfo> info = get_rollback_info_command(world.machine, world.config);
  // back_to_a lists 1.0.0 first and 2.0.0 second, and back_to_b the reverse; each is compared with
  // the whole RollbackInfo.
  const RollbackInfo back_to_a{"1.0.0", "production", "2.0.0", "production"};
  const RollbackInfo back_to_b{"2.0.0", "production", "1.0.0", "production"};
  // first_install may end with A or nothing, never B, and offers no rollback. upgrade ends with A
  // or B, and only B offers a return to A. second_upgrade keeps a snapshot of whichever release is
  // not in place. rollback either finished (A, nothing offered, 2.0.0 suppressed) or kept B with A
  // still offered.
  switch (crash.scenario) {
    case Scenario::first_install:
      EXPECT_NE(release->version, "2.0.0");
      EXPECT_EQ(info, std::nullopt);
      break;
    case Scenario::upgrade:
      EXPECT_NE(release->version, "none");
      if (release->version == "2.0.0")
        EXPECT_EQ(info, back_to_a);
      else
        EXPECT_EQ(info, std::nullopt);
      break;
    case Scenario::second_upgrade:
      EXPECT_NE(release->version, "none");
      // The earlier snapshot survives a change that did not finish.
      EXPECT_EQ(info, release->version == "1.0.0" ? back_to_b : back_to_a);
      break;
    case Scenario::rollback:
      EXPECT_NE(release->version, "none");
      if (release->version == "1.0.0") {
        EXPECT_EQ(info, std::nullopt);
        EXPECT_EQ(
            testing::get_text(world.machine, platform::Hive::current_user,
                              "SOFTWARE\\Kestrane Technologies\\Rovendal", "SuppressedVersion"),
            "2.0.0");
      } else {
        EXPECT_EQ(info, back_to_a);
      }
      break;
  }
}

// Reads SuppressedVersion from the current user's product key in the test machine's registry, as
// get_text returns it.
std::optional<std::string> suppressed_version(InstallWorld& world) {
  return testing::get_text(world.machine, platform::Hive::current_user,
                           "SOFTWARE\\Kestrane Technologies\\Rovendal", "SuppressedVersion");
}

// The user tries the cut-off command again: it finishes what the crash cut off and answers what it
// did, exactly as an uninterrupted run would have.
TEST_P(InstallCrashTest, RetriedCommandAnswersWhatItDid) {
  // Rerunning the cut-off command without a crash point must answer exactly as an uninterrupted
  // run would: B for upgrade, and A for the other scenarios, since rollback and second_upgrade
  // both end on A.
  const CrashCase crash = GetParam();
  prepare(crash.scenario);
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> command = change_arguments(crash.scenario);
  ASSERT_TRUE(run_helper(world, command, crash.crash_at).killed)
      << "the change never reached " << crash.crash_at;

  const HelperEnd retried = run_helper(world, command, "");
  const TestRelease wanted = crash.scenario == Scenario::upgrade ? release_b() : release_a();
  EXPECT_EQ(retried.answer, ok_reply(wanted));
  EXPECT_EQ(retried.exit_code, 0);
  const std::optional<TestRelease> release = whole_release_in_place();
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, wanted.version);
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
  if (crash.scenario == Scenario::rollback) {
    EXPECT_EQ(suppressed_version(world), "2.0.0");
    EXPECT_EQ(get_rollback_info_command(world.machine, world.config), std::nullopt);
  }
}

// An upgrade is cut off and the user then asks for a rollback: whatever the command answers is
// what happened. A success names the release now installed (and suppresses the one rolled back
// from); a refusal rolled nothing back.
TEST_P(InstallCrashTest, RollbackAfterACutOffChangeAnswersTheTruth) {
  // Only upgrade scenarios apply here; every other parameter is reported as skipped rather than
  // passed.
  const CrashCase crash = GetParam();
  if (crash.scenario != Scenario::upgrade && crash.scenario != Scenario::second_upgrade)
    GTEST_SKIP() << "only cut-off upgrades";
  prepare(crash.scenario);
  ASSERT_FALSE(HasFatalFailure());
  // Taken before the crash so that a refused rollback can be shown to have left the suppressed
  // version untouched.
  const std::optional<std::string> suppressed_before = suppressed_version(world);
  ASSERT_TRUE(run_helper(world, change_arguments(crash.scenario), crash.crash_at).killed)
      << "the change never reached " << crash.crash_at;

  const HelperEnd rolled_back = run_helper(world, {"rollback"}, "");
  const std::optional<TestRelease> release = whole_release_in_place();
  ASSERT_TRUE(release);
  ASSERT_NE(release->version, "none");
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
  // On success the answer must name the release now in place, and some other version must be
  // suppressed. On failure nothing about suppression may have changed, whatever release the
  // recovery left.
  if (rolled_back.exit_code == 0) {
    EXPECT_EQ(rolled_back.answer, ok_reply(*release));
    EXPECT_NE(suppressed_version(world), std::nullopt);
    EXPECT_NE(suppressed_version(world), release->version);
  } else {
    EXPECT_EQ(suppressed_version(world), suppressed_before) << rolled_back.answer;
  }
}

// An upgrade whose finalisation fails (the locations file cannot be written) goes back to the
// snapshot; a crash during that restore is finished by the next run, which finds the earlier
// release whole, and the upgrade can then be made.
constexpr std::string_view kPendingChangePath =
    "C:\\Program Files\\Rovendal Installer\\.rovendal-state\\pending-change.json";

// Reuses InstallCrashTest's world and helpers. The extra helper variable names
// installed-locations.json; the test below shows that passing it makes the upgrade's finalisation
// fail with exit code 1 and restore A.
class RestoreCrashTest : public InstallCrashTest {
 protected:
  const std::vector<std::string> failing_finalization = {
      "TRACKER_HELPER_FAIL_FIRST_WRITE_OF=installed-locations.json"};
};

// Without a crash point, the upgrade fails in finalisation and exits with 1. Its answer carries
// the restore prefix, and A is whole again with nothing left over.
TEST_F(RestoreCrashTest, AFailedFinalizationRestoresTheEarlierRelease) {
  prepare(Scenario::upgrade);
  ASSERT_FALSE(HasFatalFailure());
  const HelperEnd failed =
      run_helper(world, change_arguments(Scenario::upgrade), "", failing_finalization);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_TRUE(failed.answer.starts_with(
      "Installation finalization failed and the previous release was restored: "))
      << failed.answer;
  const std::optional<TestRelease> release = whole_release_in_place();
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, "1.0.0");
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
}

// The crash comes while B's finalisation failure is being undone. The pending change record must
// already say "restore", which proves the crash did not come before the restore began. recover
// must then finish putting A back, and a later plain upgrade must still reach B.
TEST_P(RestoreCrashTest, TheNextRunFinishesTheRestore) {
  const CrashCase crash = GetParam();
  prepare(Scenario::upgrade);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(
      run_helper(world, change_arguments(Scenario::upgrade), crash.crash_at, failing_finalization)
          .killed)
      << "the change never reached " << crash.crash_at;
  const std::optional<std::string> record = world.read(kPendingChangePath);
  ASSERT_TRUE(record);
  ASSERT_EQ(nlohmann::json::parse(*record, nullptr, false).value("kind", ""), "restore")
      << "the crash came before the restore: " << *record;

  const HelperEnd recovered = run_helper(world, {"recover"}, "");
  ASSERT_EQ(recovered.exit_code, 0) << recovered.answer;
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
  EXPECT_FALSE(world.exists(kUpdateLockPath));
  const std::optional<TestRelease> release = whole_release_in_place();
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, "1.0.0");

  const HelperEnd upgraded = run_helper(world, change_arguments(Scenario::upgrade), "");
  EXPECT_EQ(upgraded.answer, ok_reply(release_b()));
  // value_or(TestRelease{}) makes a missing release fail this comparison instead of dereferencing
  // an empty optional.
  EXPECT_EQ(whole_release_in_place().value_or(TestRelease{}).version, "2.0.0");
}

// These points reuse the replace and restore steps, so the same point names reappear with other
// suffixes than in crash_cases.
std::vector<CrashCase> restore_crash_cases() {
  std::vector<CrashCase> cases;
  // Each of these comes after the finalisation failed, while the earlier release is put back (the
  // test checks the change record says so).
  for (const char* point :
       {"replace.after_stage:5", "replace.after_backup:7", "replace.after_swap:8",
        "replace.after_swap:12", "replace.after_swaps:4", "replace.after_swaps:6",
        "restore.after_files", "restore.after_state"})
    cases.push_back({Scenario::upgrade, point});
  return cases;
}

// first_install and upgrade cover their steps densely; second_upgrade and rollback use a few
// points each, including the snapshot-moving and restore steps only they reach.
std::vector<CrashCase> crash_cases() {
  std::vector<CrashCase> cases;
  const std::vector<const char*> first = {
      "install.after_downloads",  "install.after_record",   "replace.after_stage_file:2",
      "replace.after_stage",      "replace.after_swap:1",   "replace.after_swap:3",
      "replace.after_swap:5",     "install.after_files",    "finalize.after_manifest",
      "finalize.after_locations", "finalize.after_release", "finalize.after_plugins",
      "finalize.after_startup",   "install.after_finalize", "install.after_record_removed"};
  for (const char* point : first)
    cases.push_back({Scenario::first_install, point});
  const std::vector<const char*> upgrade = {
      "download.after_file:2",          "install.after_downloads",
      "snapshot.after_backup:2",        "snapshot.after_metadata",
      "install.after_snapshot",         "install.after_record",
      "replace.after_repair:2",         "replace.after_stage",
      "replace.after_backup:1",         "replace.after_backup:3",
      "replace.after_swap:2",           "replace.after_swap:3",
      "replace.after_swap:4",           "replace.after_swap:6",
      "replace.after_swap:7",           "replace.after_swaps:2",
      "replace.after_backup_removed:2", "install.after_files",
      "finalize.after_manifest",        "finalize.after_locations",
      "finalize.after_release",         "finalize.after_plugins",
      "install.after_finalize",         "snapshot.after_promote",
      "install.after_record_removed"};
  for (const char* point : upgrade)
    cases.push_back({Scenario::upgrade, point});
  for (const char* point :
       {"install.after_snapshot", "replace.after_swap:3", "install.after_files",
        "finalize.after_release", "snapshot.after_previous_moved", "snapshot.after_promote"})
    cases.push_back({Scenario::second_upgrade, point});
  for (const char* point : {"rollback.after_record", "replace.after_backup:1",
                            "replace.after_swap:2", "replace.after_swap:3", "replace.after_swaps:2",
                            "restore.after_files", "restore.after_state", "restore.after_suppress"})
    cases.push_back({Scenario::rollback, point});
  return cases;
}

// gtest accepts only letters, digits and underscores in parameter names. Example: "upgrade at
// replace.after_swap:3" becomes "upgrade_at_replace_after_swap_3".
std::string case_name(const ::testing::TestParamInfo<CrashCase>& info) {
  std::string name = describe(info.param);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, InstallCrashTest, ::testing::ValuesIn(crash_cases()),
                         case_name);
INSTANTIATE_TEST_SUITE_P(DuringRestore, RestoreCrashTest,
                         ::testing::ValuesIn(restore_crash_cases()), case_name);

// The cut-off upgrade leaves pending-change.json behind. While a RunningGame exists, the next
// install is refused with the game's name and the record stays. The block's end removes the game,
// after which the same install succeeds and leaves A whole.
TEST(InstallCrashRecoveryTest, CutOffChangeWaitsWhileAGameRuns) {
  InstallWorld world;
  ASSERT_TRUE(world.install(release_a()).ok());
  ASSERT_TRUE(
      run_helper(world, change_arguments(Scenario::upgrade), "replace.after_swap:3").killed);
  const std::string record = std::string(testing::kStateFolder) + "\\pending-change.json";
  ASSERT_TRUE(world.exists(record));
  {
    testing::RunningGame game(world.machine);
    auto refused = world.install(release_a());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "Installation stopped while running: Euro Truck Simulator 2");
    EXPECT_TRUE(world.exists(record));
  }
  // The next install finishes the cut-off upgrade first, then installs what it was asked for.
  ASSERT_TRUE(world.install(release_a()).ok());
  const std::vector<std::string> folders = {std::string(kEts2Plugins)};
  EXPECT_EQ(world.installed_files(folders), world.expected_files(release_a(), folders));
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
}

// Cuts off an upgrade of A to B and then changes one of its staged files, so that the next run
// cannot finish it and goes back to the snapshot of A.
void cut_off_upgrade_with_a_changed_staged_file(InstallWorld& world) {
  // After the crash, the downloads folder must hold exactly one batch. Its staged 000-Rovendal.dll
  // is then overwritten with the same number of 'X' bytes, so only the content differs and the
  // size does not.
  ASSERT_TRUE(world.install(release_a()).ok());
  ASSERT_TRUE(
      run_helper(world, change_arguments(Scenario::upgrade), "replace.after_swap:3").killed);
  const std::string downloads = std::string(testing::kStateFolder) + "\\downloads";
  auto batches = world.real_files().list_directory(testing::win(downloads));
  ASSERT_TRUE(batches.ok());
  ASSERT_EQ(batches->size(), 1u);
  const std::string staged = downloads + "\\" + batches->front() + "\\000-Rovendal.dll";
  const std::optional<std::string> original = world.read(staged);
  ASSERT_TRUE(original);
  world.write_state_noise(staged, std::string(original->size(), 'X'));
}

// A cut-off upgrade whose staged file changed before the next run finishes it goes back to its
// snapshot: the changed file is never installed and the earlier release is whole again.
TEST(InstallCrashRecoveryTest, ChangedStagedFileSendsACutOffUpgradeBackToItsSnapshot) {
  // recover must end with exit 0 and with A's files and metadata in place; B's changed library
  // must never reach the plugin folder.
  InstallWorld world;
  cut_off_upgrade_with_a_changed_staged_file(world);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());

  const HelperEnd recovered = run_helper(world, {"recover"}, "");
  EXPECT_EQ(recovered.exit_code, 0);
  const std::vector<std::string> folders = {std::string(kEts2Plugins)};
  EXPECT_EQ(world.installed_files(folders), world.expected_files(release_a(), folders));
  EXPECT_EQ(world.installed_metadata_json(),
            to_json(InstalledMetadata{"1.0.0", "production", "a1"}).dump());
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
}

// The user asks for a rollback after such an upgrade: the recovery the command runs first brings
// A back, and the command says so, as a rollback from B (B is suppressed), instead of answering
// that no snapshot is left.
TEST(InstallCrashRecoveryTest, RollbackWhoseRecoveryUndidTheUpgradeAnswersTheRestoredRelease) {
  // The rollback must answer ok for A even though the recovery it runs first is what removed B; B
  // then counts as rolled back from and becomes the suppressed version.
  InstallWorld world;
  cut_off_upgrade_with_a_changed_staged_file(world);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());

  const HelperEnd rolled_back = run_helper(world, {"rollback"}, "");
  EXPECT_EQ(rolled_back.answer, ok_reply(release_a()));
  const std::vector<std::string> folders = {std::string(kEts2Plugins)};
  EXPECT_EQ(world.installed_files(folders), world.expected_files(release_a(), folders));
  EXPECT_EQ(world.installed_metadata_json(),
            to_json(InstalledMetadata{"1.0.0", "production", "a1"}).dump());
  EXPECT_EQ(suppressed_version(world), "2.0.0");
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
}

// Each point's ":N" suffix is cut off before the lookup, so "replace.after_swap:3" is checked as
// "replace.after_swap". Only crash_cases() is walked here.
TEST(InstallCrashPointsTest, EveryPointUsedHereIsListed) {
  const auto& listed = all_crash_points();
  for (const CrashCase& crash : crash_cases()) {
    std::string name = crash.crash_at;
    name = name.substr(0, name.find(':'));
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
  }
}

}  // namespace
}  // namespace rovendal::tracker
