/*
 * Drives the installer commands end to end on an InstallWorld emulated machine and checks the
 * files, installed metadata, registry values and scheduled task that each command leaves behind.
 * Most tests chain install, repair, upgrade, rollback and uninstall in that order, because each
 * step's expectations depend on the state the previous one left. The fixture's accessors read that
 * state through the same machine the commands use. Other tests check that refusals change nothing,
 * that a planted lock file never blocks a command, and that names at the length limit and uncached
 * large files survive every change.
 */
#include <gtest/gtest.h>

#include <functional>

#include "files/file_digest.h"

#include "files/operation_lock.h"
#include "install_world.h"
#include "platform/registry.h"
#include "support/registry_checks.h"
#include "tracker/install_commands.h"
#include "tracker/rollback/rollback_restore.h"

namespace rovendal::tracker {
namespace {

using platform::Hive;
using testing::InstallWorld;
using testing::kAtsPlugins;
using testing::kEts2Plugins;
using testing::release_a;
using testing::release_b;

// Per-user settings key where rollback records the suppressed version and build id; uninstall must
// delete it from both hives.
constexpr std::string_view kSettingsKey = "SOFTWARE\\Kestrane Technologies\\Rovendal";
// Machine-wide plugin registration key for the first game; uninstall must delete the whole key,
// not only the value.
constexpr std::string_view kEts2PluginsKey =
    "SOFTWARE\\SCS Software\\Euro Truck Simulator 2\\Plugins";

// Serializes through the same to_json the code under test uses, so the comparisons are on the
// exact JSON text, always with channel "production"; for example metadata_json("1.0.0", "a1") is
// what release A's install writes.
std::string metadata_json(std::string_view version, std::string_view build_id) {
  return to_json(InstalledMetadata{std::string(version), "production", std::string(build_id)})
      .dump();
}

// Fixture that holds a fresh InstallWorld per test, so no machine state carries over between
// TEST_F cases.
class InstallJourneyTest : public ::testing::Test {
 protected:
  // Reads from the machine-wide hive; nullopt means the key or value is absent, as after an
  // install with no first game chosen or after an uninstall.
  std::optional<std::string> ets2_plugin_value() {
    return testing::get_text(world.machine, Hive::local_machine, kEts2PluginsKey, "Rovendal");
  }
  // nullopt when there is nothing to roll back to: after a first install, and once a rollback has
  // consumed the snapshot.
  std::optional<RollbackInfo> rollback_info() {
    return get_rollback_info_command(world.machine, world.config);
  }
  // A failed run and a nonzero exit both count as no task, so after uninstall this must return
  // false rather than fail the test.
  bool startup_task_exists() {
    platform::ProcessRequest query;
    query.program = win("C:\\Windows\\System32\\schtasks.exe");
    query.arguments = {"/Query", "/TN", "Rovendal Background Update"};
    auto outcome = world.machine.runner().run(query);
    return outcome.ok() && outcome->exit_code == 0;
  }
  static platform::WinPath win(std::string_view text) { return testing::win(text); }

  InstallWorld world;
};

TEST_F(InstallJourneyTest, InstallRepairUpgradeRollbackAndUninstall) {
  // Folder set passed to installed_files and expected_files, so only this game folder's plugin
  // files enter the comparison.
  const std::vector<std::string> ets2_only = {std::string(kEts2Plugins)};

  // First install: files in place, state written, plugin registered, logon task created.
  std::vector<InstallProgress> events;
  // The callback records every event; returning success lets the install go on to the next file.
  auto first = world.install(release_a(), std::string(testing::kEts2Folder), std::nullopt,
                             [&events](const InstallProgress& progress) -> Result<void> {
                               events.push_back(progress);
                               return success();
                             });
  ASSERT_TRUE(first.ok()) << first.error().full_text();
  EXPECT_EQ(to_json(*first).dump(), metadata_json("1.0.0", "a1"));
  EXPECT_EQ(world.installed_files(ets2_only), world.expected_files(release_a(), ets2_only));
  EXPECT_EQ(world.installed_metadata_json(), metadata_json("1.0.0", "a1"));
  EXPECT_EQ(ets2_plugin_value(), "C:\\Rovendal\\bin\\Rovendal.dll");
  EXPECT_TRUE(world.exists("C:\\Rovendal\\logs"));
  EXPECT_TRUE(startup_task_exists());
  ASSERT_FALSE(events.empty());
  // Events go file by file: the first reports Rovendal.dll as index 1, and the last reports index
  // 4 with downloaded equal to total, while overall_percent stops at 99 rather than 100.
  EXPECT_EQ(events.front().file, "Rovendal.dll");
  EXPECT_EQ(events.front().file_index, 1u);
  EXPECT_EQ(events.back().file_index, 4u);
  EXPECT_EQ(events.back().downloaded, events.back().total);
  EXPECT_DOUBLE_EQ(events.back().overall_percent, 99.0);
  // A first install has no earlier release to snapshot, so nothing is offered for rollback.
  EXPECT_EQ(rollback_info(), std::nullopt);

  // Repair: same release again, no snapshot taken.
  world.write_state_noise("C:\\Rovendal\\bin\\tracker.exe", "damaged");
  ASSERT_TRUE(world.install(release_a()).ok());
  EXPECT_EQ(world.installed_files(ets2_only), world.expected_files(release_a(), ets2_only));
  // Reinstalling the same release takes no snapshot, so no rollback folder appears under the state
  // folder.
  EXPECT_FALSE(world.exists(std::string(testing::kStateFolder) + "\\rollback"));

  // Upgrade: A's own file goes, a snapshot of A is offered.
  auto upgraded = world.install(release_b());
  ASSERT_TRUE(upgraded.ok()) << upgraded.error().full_text();
  EXPECT_EQ(world.installed_files(ets2_only), world.expected_files(release_b(), ets2_only));
  EXPECT_EQ(world.installed_metadata_json(), metadata_json("2.0.0", "b1"));
  // RollbackInfo holds the version and channel to go back to, followed by the current ones.
  EXPECT_EQ(rollback_info(), (RollbackInfo{"1.0.0", "production", "2.0.0", "production"}));

  // Rollback: A byte for byte, B suppressed, the snapshot consumed.
  auto rolled_back = rollback_command(world.machine, world.config, nullptr);
  ASSERT_TRUE(rolled_back.ok()) << rolled_back.error().full_text();
  EXPECT_EQ(to_json(*rolled_back).dump(), metadata_json("1.0.0", "a1"));
  EXPECT_EQ(world.installed_files(ets2_only), world.expected_files(release_a(), ets2_only));
  EXPECT_EQ(world.installed_metadata_json(), metadata_json("1.0.0", "a1"));
  // Rollback records B's version and build id under the per-user settings key.
  EXPECT_EQ(testing::get_text(world.machine, Hive::current_user, kSettingsKey, "SuppressedVersion"),
            "2.0.0");
  EXPECT_EQ(testing::get_text(world.machine, Hive::current_user, kSettingsKey, "SuppressedBuildId"),
            "b1");
  // The snapshot is consumed by the rollback, and leftovers() must report nothing left behind by
  // it.
  EXPECT_EQ(rollback_info(), std::nullopt);
  EXPECT_TRUE(world.leftovers().empty());

  // Uninstall removes everything of the removal table; a second one succeeds too.
  testing::write_file(world.machine, "C:\\ProgramData\\Rovendal\\old.txt", "x");
  testing::set_text(world.machine, Hive::current_user, "Environment", "ROVENDAL_ETS2_GAME_LOG",
                    "C:\\log.txt");
  testing::set_text(world.machine, Hive::current_user,
                    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Rovendal", "old");
  const std::optional<std::string> appdata = world.machine.environment().get("APPDATA");
  ASSERT_TRUE(appdata);
  testing::write_file(world.machine, *appdata + "\\Rovendal\\tracker-settings.json", "{}");
  testing::write_file(world.machine, std::string(kEts2Plugins) + "\\rovendal_jobs\\job.json", "{}");
  // Two rounds: the second uninstall runs on an already removed install and must still succeed and
  // leave the same state.
  for (int round = 0; round < 2; ++round) {
    auto removed = uninstall_command(world.machine, world.config, std::nullopt, std::nullopt);
    ASSERT_TRUE(removed.ok()) << round << ": " << removed.error().text();
    EXPECT_EQ(world.installed_files(ets2_only), world.expected_files(std::nullopt, ets2_only));
    for (std::string_view gone :
         {std::string_view("C:\\Rovendal"), std::string_view("C:\\ProgramData\\Rovendal"),
          std::string_view(testing::kStateFolder)})
      EXPECT_FALSE(world.exists(gone)) << gone;
    EXPECT_FALSE(world.exists(*appdata + "\\Rovendal"));
    // Files in the game folder that the installer did not place, including the game's own
    // executable, must survive.
    EXPECT_TRUE(world.exists(std::string(kEts2Plugins) + "\\rovendal_jobs\\job.json"));
    EXPECT_TRUE(world.exists(std::string(kEts2Plugins) + "\\eurotrucks2.exe"));
    platform::Registry& registry = world.machine.registry();
    EXPECT_TRUE(test_support::registry_key_missing(registry, Hive::local_machine, kSettingsKey));
    EXPECT_TRUE(test_support::registry_key_missing(registry, Hive::current_user, kSettingsKey));
    EXPECT_TRUE(test_support::registry_key_missing(registry, Hive::local_machine, kEts2PluginsKey));
    EXPECT_EQ(testing::get_text(world.machine, Hive::current_user, "Environment",
                                "ROVENDAL_ETS2_GAME_LOG"),
              std::nullopt);
    EXPECT_EQ(testing::get_text(world.machine, Hive::current_user,
                                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Rovendal"),
              std::nullopt);
    EXPECT_FALSE(startup_task_exists());
    EXPECT_EQ(world.installed_metadata_json(), std::nullopt);
  }
}

// Installs for the second game only, then for the first only; the second game's files and
// registration stay, so both folders are expected to hold release A.
TEST_F(InstallJourneyTest, SavedGameKeepsItsFilesWhenOnlyTheOtherGameIsChosen) {
  ASSERT_TRUE(world.install(release_a(), std::nullopt, std::string(testing::kAtsFolder)).ok());
  ASSERT_TRUE(world.install(release_a(), std::string(testing::kEts2Folder), std::nullopt).ok());
  const std::vector<std::string> both = {std::string(kEts2Plugins), std::string(kAtsPlugins)};
  EXPECT_EQ(world.installed_files(both), world.expected_files(release_a(), both));
  // Both games were chosen once, each registered when it was.
  EXPECT_EQ(ets2_plugin_value(), "C:\\Rovendal\\bin\\Rovendal.dll");
  EXPECT_EQ(
      testing::get_text(world.machine, Hive::local_machine,
                        "SOFTWARE\\SCS Software\\American Truck Simulator\\Plugins", "Rovendal"),
      "C:\\Rovendal\\bin\\Rovendal.dll");
}

// With an empty folder set, expected_files holds only the tracker's own files, and no plugin file
// or registry value may appear for the game.
TEST_F(InstallJourneyTest, NoGameChosenInstallsOnlyTheTrackerFolder) {
  ASSERT_TRUE(world.install(release_a(), std::nullopt, std::nullopt).ok());
  EXPECT_EQ(world.installed_files({}), world.expected_files(release_a(), {}));
  EXPECT_FALSE(world.exists(std::string(kEts2Plugins) + "\\rovendal_input.dll"));
  EXPECT_EQ(ets2_plugin_value(), std::nullopt);
}

TEST_F(InstallJourneyTest, RefusalsChangeNothing) {
  ASSERT_TRUE(world.install(release_a()).ok());
  const std::vector<std::string> ets2_only = {std::string(kEts2Plugins)};
  {
    // While a game process runs, every command is refused; the install and uninstall errors carry
    // a log path suffix, while the rollback error does not.
    testing::RunningGame game(world.machine);
    auto install = install_command(world.machine, world.config, nullptr, {},
                                   {"2.0.0", "production", "b1", std::nullopt, std::nullopt});
    ASSERT_FALSE(install.ok());
    EXPECT_TRUE(install.error().text().starts_with(
        "Installation stopped while running: Euro Truck Simulator 2 (logged to "))
        << install.error().text();
    auto rollback = rollback_command(world.machine, world.config, nullptr);
    ASSERT_FALSE(rollback.ok());
    EXPECT_EQ(rollback.error().text(), "Rollback stopped while running: Euro Truck Simulator 2");
    auto uninstall = uninstall_command(world.machine, world.config, std::nullopt, std::nullopt);
    ASSERT_FALSE(uninstall.ok());
    EXPECT_TRUE(uninstall.error().text().starts_with(
        "Uninstall stopped while running: Euro Truck Simulator 2 (logged to "));
  }
  {
    // Holding the update lock makes every command refuse; the uninstall message names four kinds
    // of operation, while the others name two.
    auto held = acquire_operation_lock(world.machine, testing::win(std::string(kUpdateLockPath)));
    ASSERT_TRUE(held.ok());
    auto install = install_command(world.machine, world.config, nullptr, {},
                                   {"2.0.0", "production", "b1", std::nullopt, std::nullopt});
    ASSERT_FALSE(install.ok());
    EXPECT_TRUE(install.error().text().starts_with(
        "Another Rovendal install or update is already running (logged to "));
    auto rollback = rollback_command(world.machine, world.config, nullptr);
    ASSERT_FALSE(rollback.ok());
    EXPECT_EQ(rollback.error().text(), "Another Rovendal install or update is already running");
    auto uninstall = uninstall_command(world.machine, world.config, std::nullopt, std::nullopt);
    ASSERT_FALSE(uninstall.ok());
    EXPECT_TRUE(uninstall.error().text().starts_with(
        "Another Rovendal install, update, rollback, or uninstall is already running (logged to "));
  }
  // Neither group of refusals touched release A.
  EXPECT_EQ(world.installed_files(ets2_only), world.expected_files(release_a(), ets2_only));
  EXPECT_EQ(world.installed_metadata_json(), metadata_json("1.0.0", "a1"));
}

// Folders of the same name on two drives are two game folders.
TEST_F(InstallJourneyTest, SameFolderNameOnTwoDrivesIsTwoGameFolders) {
  // The same folder path on C: and D: must stay two distinct game folders, so both plugin folders
  // receive the files.
  testing::make_game_folder(world.machine, "C:\\Games\\Trucks", SupportedGame::ets2);
  testing::make_game_folder(world.machine, "D:\\Games\\Trucks", SupportedGame::ats);
  auto installed = world.install(release_a(), std::string("C:\\Games\\Trucks"),
                                 std::string("D:\\Games\\Trucks"));
  ASSERT_TRUE(installed.ok()) << installed.error().text();
  const std::vector<std::string> both = {"C:\\Games\\Trucks\\bin\\win_x64",
                                         "D:\\Games\\Trucks\\bin\\win_x64"};
  EXPECT_EQ(world.installed_files(both), world.expected_files(release_a(), both));
}

// What is planted where the lock file goes (the lock's folder is open to every user), a link or an
// empty folder, is taken away like a lock that no process holds, a link without being followed, and
// every command goes on.
TEST_F(InstallJourneyTest, ALinkOrEmptyFolderPlantedAtTheLockFileNeverBlocksACommand) {
  // The target a planted link points at; it must still read "keep" after every command, which
  // shows the link was removed rather than followed.
  const std::string victim = "C:\\Windows\\victim.txt";
  world.write_state_noise(victim, "keep");
  // Creates the lock's parent folder so that something can be planted there before the first
  // command runs.
  testing::make_folder(world.machine, "C:\\ProgramData\\RovendalInstaller");
  struct Plant {
    const char* what;
    std::function<Result<void>()> make;
  };
  const Plant plants[] = {
      {"a link",
       [&] { return world.real_files().create_link(win(victim), win(kUpdateLockPath), false); }},
      {"an empty folder",
       [&] { return world.real_files().create_directory(win(kUpdateLockPath)); }},
  };
  for (const Plant& planted : plants) {
    SCOPED_TRACE(planted.what);
    // Re-plants before every command, because each command may remove what it found; the
    // remove_file result is ignored since there may be nothing to remove yet.
    const auto plant = [&] {
      (void)world.real_files().remove_file(win(kUpdateLockPath));
      ASSERT_TRUE(planted.make().ok());
    };
    plant();
    auto first = world.install(release_a());
    ASSERT_TRUE(first.ok()) << first.error().text();
    plant();
    auto second = world.install(release_b());
    ASSERT_TRUE(second.ok()) << second.error().text();
    plant();
    auto rolled_back = rollback_command(world.machine, world.config, nullptr);
    ASSERT_TRUE(rolled_back.ok()) << rolled_back.error().text();
    plant();
    auto removed = uninstall_command(world.machine, world.config, std::nullopt, std::nullopt);
    ASSERT_TRUE(removed.ok()) << removed.error().text();
    EXPECT_EQ(world.read(victim), "keep");
    // After uninstall nothing is left at the lock path either.
    EXPECT_FALSE(world.exists(kUpdateLockPath));
  }
}

// File names at the length limit install, upgrade, roll back and uninstall like any other: the
// transaction's stage and backup names never make them too long for the file system.
TEST(LongFileNameJourneyTest, NamesAtTheLengthLimitGoThroughEveryChange) {
  // 251 + 4 = 255 characters, a full-length name component, so any suffix appended for staging or
  // backup beside it would exceed the limit.
  const std::string long_name = std::string(251, 'n') + ".dll";
  testing::TestRelease a = release_a();
  a.files.push_back({long_name, "C:\\Rovendal\\bin", "long A"});
  // A game-folder file placed through the %game_install_location% token that B lacks, so the
  // upgrade removes it and the rollback must restore it.
  a.files.push_back({std::string(251, 'g') + ".dat", "%game_install_location%", "game long A"});
  testing::TestRelease b = release_b();
  b.files.push_back({long_name, "C:\\Rovendal\\bin", "long B!"});
  // The world is built with both modified releases so that the service serves the long-named
  // files.
  InstallWorld world({a, b});
  const std::string fixed = "C:\\Rovendal\\bin\\" + long_name;
  const std::string in_game = std::string(kEts2Plugins) + "\\" + std::string(251, 'g') + ".dat";
  auto first = world.install(a);
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_EQ(world.read(fixed), "long A");
  EXPECT_EQ(world.read(in_game), "game long A");
  auto second = world.install(b);
  ASSERT_TRUE(second.ok()) << second.error().text();
  EXPECT_EQ(world.read(fixed), "long B!");
  EXPECT_FALSE(world.exists(in_game));
  auto rolled_back = rollback_command(world.machine, world.config, nullptr);
  ASSERT_TRUE(rolled_back.ok()) << rolled_back.error().text();
  EXPECT_EQ(world.read(fixed), "long A");
  EXPECT_EQ(world.read(in_game), "game long A");
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
  auto removed = uninstall_command(world.machine, world.config, std::nullopt, std::nullopt);
  ASSERT_TRUE(removed.ok()) << removed.error().text();
  EXPECT_FALSE(world.exists(in_game));
  EXPECT_FALSE(world.exists("C:\\Rovendal"));
}

// A file large enough to be staged and copied bypassing the file cache, of a length that ends
// inside a page, arrives whole through an install, an upgrade and a rollback.
TEST(LargeFileJourneyTest, AFileStagedUncachedIsInstalledAndRolledBackWhole) {
  // Size is kUncachedCopyFrom plus 5 MiB plus 77 bytes, so the file crosses the uncached
  // threshold.
  const auto large = [](char seed) {
    std::string bytes(kUncachedCopyFrom + 5 * 1024 * 1024 + 77, '\0');
    // Byte i is seed + (i*31 + i/4096) % 199; for example i = 0 gives seed and i = 1 gives seed +
    // 31, and the i/4096 term shifts the pattern each page, so a page copied to the wrong place
    // differs.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(seed + (i * 31 + i / 4096) % 199);
    return bytes;
  };
  const std::string bytes_a = large('a');
  const std::string bytes_b = large('b');
  testing::TestRelease a = release_a();
  a.files.push_back({"tracker.pak", "C:\\Rovendal\\bin", bytes_a});
  testing::TestRelease b = release_b();
  b.files.push_back({"tracker.pak", "C:\\Rovendal\\bin", bytes_b});
  InstallWorld world({a, b});
  const std::string installed = "C:\\Rovendal\\bin\\tracker.pak";
  auto first = world.install(a);
  ASSERT_TRUE(first.ok()) << first.error().text();
  // EXPECT_TRUE on == rather than EXPECT_EQ, because on failure EXPECT_EQ would print both
  // multi-megabyte strings.
  EXPECT_TRUE(world.read(installed) == bytes_a);
  auto second = world.install(b);
  ASSERT_TRUE(second.ok()) << second.error().text();
  EXPECT_TRUE(world.read(installed) == bytes_b);
  auto rolled_back = rollback_command(world.machine, world.config, nullptr);
  ASSERT_TRUE(rolled_back.ok()) << rolled_back.error().text();
  EXPECT_TRUE(world.read(installed) == bytes_a);
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace rovendal::tracker
