/*
 * Exercises the uninstall command and the removals around it against an emulated machine prepared
 * by InstallWorld. It covers refusals that leave every file and registry value in place, removal
 * of an installed release, and cleanup of the legacy library and the games' plugin registration.
 * It also covers the APPDATA-based roaming folder, detection and removal of first-generation
 * installations, and deletion of stored job data. Each TEST_F gets a fresh fixture and world, and
 * the refusal test builds one more world per case, so no state leaks between cases. Most checks
 * read the emulated files and registry after a command returns.
 */
#include <gtest/gtest.h>

#include "files/operation_lock.h"
#include "install_world.h"
#include "platform/registry.h"
#include "support/registry_checks.h"
#include "tracker/install_commands.h"
#include "tracker/uninstall/registration_removal.h"
#include "tracker/uninstall/uninstall.h"

namespace rovendal::tracker {
namespace {

using platform::Hive;
using platform::RegistryView;
using testing::InstallWorld;
using testing::kEts2Plugins;
using testing::release_a;

// A second ets2 folder, distinct from the saved one. It is used as a chosen folder or as a place
// where a foreign plugin file must survive.
constexpr std::string_view kOtherEts2 = "E:\\Other\\ETS2";
constexpr std::string_view kOtherEts2Plugins = "E:\\Other\\ETS2\\bin\\win_x64";
// Registry key holding the games' plugin values. The value the install adds here holds the
// installed library path, as checked below.
constexpr std::string_view kEts2PluginsKey =
    "SOFTWARE\\SCS Software\\Euro Truck Simulator 2\\Plugins";

class UninstallTest : public ::testing::Test {
 protected:
  // Passes only an optional ets2 folder; the last argument stays nullopt in every call from this
  // fixture.
  Result<void> uninstall(std::optional<std::string> ets2 = std::nullopt) {
    return uninstall_command(world.machine, world.config, ets2, std::nullopt);
  }
  // Writes a placeholder file through write_state_noise, so a test can later tell whether a
  // removal took it or left it.
  void plant(std::string_view folder, std::string_view name) {
    world.write_state_noise(std::string(folder) + "\\" + std::string(name), "planted");
  }

  InstallWorld world;
};

// Each case leaves the game folders or the installer's registration in a state the uninstall
// must refuse; it refuses before anything is removed.
TEST_F(UninstallTest, InvalidGameFoldersOrAMissingRegistrationStopItBeforeAnyRemoval) {
  // chosen_ets2 is the folder handed to the command, spoil damages the world after a good install,
  // and message is the expected start of the error text.
  struct Case {
    const char* what;
    std::optional<std::string> chosen_ets2;
    std::function<void(InstallWorld&)> spoil;
    std::string message;
  };
  // Replaces the game folder's bin with a link to E:\Elsewhere\bin, a real game layout holding a
  // foreign plugin file, so the plugin path leads out of the game folder. The final check shows
  // that file is never removed through the link.
  const auto link_bin_elsewhere = [](InstallWorld& w, std::string_view game_folder) {
    ASSERT_TRUE(w.real_files().remove_tree(testing::win(std::string(game_folder) + "\\bin")).ok());
    testing::make_game_folder(w.machine, "E:\\Elsewhere", SupportedGame::ets2);
    w.write_state_noise("E:\\Elsewhere\\bin\\win_x64\\rovendal_input.dll", "not ours");
    ASSERT_TRUE(w.real_files()
                    .create_link(testing::win("E:\\Elsewhere\\bin"),
                                 testing::win(std::string(game_folder) + "\\bin"), true)
                    .ok());
  };
  const std::vector<Case> cases = {
      {"another ETS2 folder chosen than the saved one", std::string(kOtherEts2),
       [](InstallWorld&) {}, "Euro Truck Simulator 2 has conflicting saved game locations"},
      {"saved folder whose bin leads elsewhere", std::nullopt,
       [&](InstallWorld& w) { link_bin_elsewhere(w, testing::kEts2Folder); },
       "Euro Truck Simulator 2 plugin path resolves outside the game directory"},
      {"chosen folder whose bin leads elsewhere", std::string(kOtherEts2),
       [&](InstallWorld& w) { link_bin_elsewhere(w, kOtherEts2); },
       "Euro Truck Simulator 2 plugin path resolves outside the game directory"},
      {"saved locations of an unknown schema", std::nullopt,
       [](InstallWorld& w) {
         // Both games are null here, yet schema_version 2 makes the saved locations invalid, as
         // the expected message shows.
         w.write_state_noise(std::string(testing::kStateFolder) + "\\installed-locations.json",
                             R"({"schema_version":2,"ets2":null,"ats":null})");
       },
       "Installed game-location metadata is invalid"},
      {"installer registration missing", std::nullopt,
       [](InstallWorld& w) {
         // Deleting the 64-bit uninstall entry removes the installer's registered folder, and the
         // command must then refuse with the message asking to run from the location chosen in
         // setup.
         ASSERT_TRUE(
             w.machine.registry()
                 .delete_key_tree(Hive::local_machine,
                                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                  "Rovendal Installer",
                                  RegistryView::view64)
                 .ok());
       },
       "Run Rovendal Manager from the location selected in setup. Repair or reinstall the setup "
       "package if its Windows registration is missing or incorrect"},
  };
  for (const Case& test : cases) {
    // A new world per case, since each spoil changes files or registry that the next case must not
    // see.
    InstallWorld fresh;
    ASSERT_TRUE(fresh.install(release_a()).ok()) << test.what;
    testing::make_game_folder(fresh.machine, kOtherEts2, SupportedGame::ets2);
    // A foreign plugin file in the other folder reveals any removal that reached it.
    fresh.write_state_noise(std::string(kOtherEts2Plugins) + "\\rovendal_input.dll", "not ours");
    test.spoil(fresh);
    // An ASSERT inside a spoil lambda only returns from the lambda, so a fatal failure there is
    // caught here before the command runs.
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << test.what;
    auto removed = uninstall_command(fresh.machine, fresh.config, test.chosen_ets2, std::nullopt);
    ASSERT_FALSE(removed.ok()) << test.what;
    // Matching only the part before " (logged to " leaves the log path out of the check.
    EXPECT_TRUE(removed.error().text().starts_with(test.message + " (logged to "))
        << test.what << ": " << removed.error().text();
    // Together, the next checks show nothing was removed: the foreign file, the installed library,
    // the state folder and the plugin registry value all remain.
    EXPECT_EQ(fresh.read(std::string(kOtherEts2Plugins) + "\\rovendal_input.dll"), "not ours")
        << test.what;
    EXPECT_TRUE(fresh.exists("C:\\Rovendal\\bin\\Rovendal.dll")) << test.what;
    EXPECT_TRUE(fresh.exists(testing::kStateFolder)) << test.what;
    EXPECT_EQ(testing::get_text(fresh.machine, Hive::local_machine, kEts2PluginsKey, "Rovendal"),
              "C:\\Rovendal\\bin\\Rovendal.dll")
        << test.what;
    // Only the link cases create this file; in the other cases read gives nothing and value_or
    // lets the check pass.
    EXPECT_EQ(fresh.read("E:\\Elsewhere\\bin\\win_x64\\rovendal_input.dll").value_or("not ours"),
              "not ours")
        << test.what;
  }
}

// An installed release recorded under another file-store address (an older Manager, a store that
// moved) is removed completely all the same.
TEST_F(UninstallTest, ReleaseRecordedUnderAnotherStoreAddressIsRemovedCompletely) {
  // Both game folders are given at install, so both receive the input plugin.
  ASSERT_TRUE(
      world
          .install(release_a(), std::string(testing::kEts2Folder), std::string(testing::kAtsFolder))
          .ok());
  ASSERT_TRUE(world.exists(std::string(kEts2Plugins) + "\\rovendal_input.dll"));
  ASSERT_TRUE(world.exists(std::string(testing::kAtsPlugins) + "\\rovendal_input.dll"));
  // Changing the store address after install leaves the recorded release under an address the
  // config no longer names.
  world.config.file_store_url = "https://files.moved-store.example";
  // What "--uninstall-rovendal" runs: no game folders given.
  auto removed = uninstall_tracker(world.machine, world.config, std::nullopt, std::nullopt);
  ASSERT_TRUE(removed.ok()) << removed.error().text();
  EXPECT_FALSE(world.exists(std::string(kEts2Plugins) + "\\rovendal_input.dll"));
  EXPECT_FALSE(world.exists(std::string(testing::kAtsPlugins) + "\\rovendal_input.dll"));
  // The game's own executable stays while the plugin beside it goes, and the whole installation
  // folder on C: disappears.
  EXPECT_TRUE(world.exists(std::string(kEts2Plugins) + "\\eurotrucks2.exe"));
  EXPECT_FALSE(world.exists("C:\\Rovendal"));
}

// Nothing is installed in this world, so no manifest lists the input plugin and it survives; the
// legacy library is removed even so.
TEST_F(UninstallTest, WithoutAnInstalledManifestOnlyTheLegacyLibraryGoes) {
  plant(kEts2Plugins, "discord_partner_sdk.dll");
  plant(kEts2Plugins, "rovendal_input.dll");
  ASSERT_TRUE(uninstall(std::string(testing::kEts2Folder)).ok());
  EXPECT_FALSE(world.exists(std::string(kEts2Plugins) + "\\discord_partner_sdk.dll"));
  EXPECT_TRUE(world.exists(std::string(kEts2Plugins) + "\\rovendal_input.dll"));
}

// E:\Empty has the plugin folder but no game executable, so it is not taken as the game. The
// uninstall uses the Steam-found folder and leaves the file in E:\Empty untouched.
TEST_F(UninstallTest, GivenFolderWithoutTheGameFallsBackToSteam) {
  plant(kEts2Plugins, "discord_partner_sdk.dll");
  testing::make_folder(world.machine, "E:\\Empty\\bin\\win_x64");
  plant("E:\\Empty\\bin\\win_x64", "discord_partner_sdk.dll");
  ASSERT_TRUE(uninstall(std::string("E:\\Empty")).ok());
  EXPECT_FALSE(world.exists(std::string(kEts2Plugins) + "\\discord_partner_sdk.dll"));
  EXPECT_TRUE(world.exists("E:\\Empty\\bin\\win_x64\\discord_partner_sdk.dll"));
}

// The key goes only when nothing is left but a missing or whitespace-only default value. Another
// plugin, or a default with text, keeps it.
TEST_F(UninstallTest, PluginsKeyKeepsOtherPluginsAndGoesWhenEmpty) {
  struct Case {
    const char* what;
    std::optional<std::string> default_value;
    bool other_plugin;
    bool key_remains;
  };
  const std::vector<Case> cases = {
      {"only ours", std::nullopt, false, false},
      {"ours and a blank default", std::string("  "), false, false},
      {"ours and another plugin", std::nullopt, true, true},
      {"ours and a default with text", std::string("kept"), false, true},
  };
  platform::Registry& registry = world.machine.registry();
  for (const Case& test : cases) {
    // Both registry views are seeded the same way, and the removal must handle each.
    for (RegistryView view : {RegistryView::view64, RegistryView::view32}) {
      testing::set_text(world.machine, Hive::local_machine, kEts2PluginsKey, "Rovendal", "x", view);
      if (test.default_value)
        testing::set_text(world.machine, Hive::local_machine, kEts2PluginsKey, "",
                          *test.default_value, view);
      if (test.other_plugin)
        testing::set_text(world.machine, Hive::local_machine, kEts2PluginsKey, "Other", "y", view);
    }
    // The removal is addressed by the game's display name, not by a key path.
    ASSERT_TRUE(remove_game_plugin_registration(registry, "Euro Truck Simulator 2").ok());
    // Each view is checked, then its key is deleted so the next case starts with none.
    for (RegistryView view : {RegistryView::view64, RegistryView::view32}) {
      auto present = registry.key_exists(Hive::local_machine, kEts2PluginsKey, view);
      ASSERT_TRUE(present.ok());
      EXPECT_EQ(*present, test.key_remains) << test.what;
      EXPECT_FALSE(registry.get_value(Hive::local_machine, kEts2PluginsKey, "Rovendal", view).ok());
      (void)registry.delete_key_tree(Hive::local_machine, kEts2PluginsKey, view);
    }
  }
}

// Only an absolute APPDATA with drive and root is used, with the folder name appended. Empty,
// relative, drive-relative (C:AppData) and root-relative values, or an unset variable, give
// nothing.
TEST(RoamingFolderTest, OnlyAnAbsoluteAppDataIsUsed) {
  testing::TempMachine temp;
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"C:\\Users\\User\\AppData\\Roaming", "C:\\Users\\User\\AppData\\Roaming\\Rovendal"},
      {"", std::nullopt},
      {"AppData\\Roaming", std::nullopt},
      {"C:AppData", std::nullopt},
      {"\\Users\\User", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    temp.machine().environment().set("APPDATA", value);
    const auto folder = roaming_rovendal_folder(temp.machine().environment());
    EXPECT_EQ(folder ? std::optional<std::string>(folder->text()) : std::nullopt, expected)
        << value;
  }
  temp.machine().environment().unset("APPDATA");
  EXPECT_EQ(roaming_rovendal_folder(temp.machine().environment()), std::nullopt);
}

class FirstGenerationTest : public ::testing::Test {
 protected:
  // Seeds the three marks of a first-generation installation: a config file under ProgramData, the
  // product key in both registry views and a per-user Run entry.
  void plant_first_generation() {
    world.write_state_noise("C:\\ProgramData\\Rovendal\\config.json", "{}");
    for (RegistryView view : {RegistryView::view64, RegistryView::view32})
      testing::set_text(world.machine, Hive::local_machine,
                        "SOFTWARE\\Kestrane Technologies\\Rovendal", "Version", "0.9", view);
    testing::set_text(world.machine, Hive::current_user,
                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Rovendal", "old.exe");
  }
  bool product_key(RegistryView view) {
    return test_support::registry_key_exists(world.machine.registry(), Hive::local_machine,
                                             "SOFTWARE\\Kestrane Technologies\\Rovendal", view);
  }

  InstallWorld world;
};

// A current installation alone must not read as first generation, while the ProgramData config
// file alone is enough to be detected.
TEST_F(FirstGenerationTest, DetectionFollowsTheFirstGenerationMarks) {
  EXPECT_FALSE(detect_v1_installation_command(world.machine));
  ASSERT_TRUE(world.install(release_a()).ok());
  EXPECT_FALSE(detect_v1_installation_command(world.machine));  // a current installation
  world.write_state_noise("C:\\ProgramData\\Rovendal\\config.json", "{}");
  EXPECT_TRUE(detect_v1_installation_command(world.machine));
}

TEST_F(FirstGenerationTest, RemovalTakesEverythingOfTheFirstGeneration) {
  plant_first_generation();
  // The roaming folder is APPDATA plus the program folder, the same path roaming_rovendal_folder
  // builds.
  const std::string roaming = *world.machine.environment().get("APPDATA") + "\\Rovendal";
  world.write_state_noise(roaming + "\\settings.json", "{}");
  // An old plugin value under the games' key must also go.
  testing::set_text(world.machine, Hive::local_machine, kEts2PluginsKey, "Rovendal", "old.dll");
  ASSERT_TRUE(detect_v1_installation_command(world.machine));
  auto removed = remove_v1_installation_command(world.machine);
  ASSERT_TRUE(removed.ok()) << removed.error().text();
  EXPECT_FALSE(world.exists("C:\\ProgramData\\Rovendal"));
  EXPECT_FALSE(world.exists(roaming));
  EXPECT_FALSE(product_key(RegistryView::view64));
  EXPECT_FALSE(product_key(RegistryView::view32));
  EXPECT_EQ(testing::get_text(world.machine, Hive::local_machine, kEts2PluginsKey, "Rovendal"),
            std::nullopt);
  EXPECT_EQ(testing::get_text(world.machine, Hive::current_user,
                              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Rovendal"),
            std::nullopt);
  // After removal nothing is left that detection recognizes.
  EXPECT_FALSE(detect_v1_installation_command(world.machine));
}

TEST_F(FirstGenerationTest, RemovalNeverTakesTheCurrentInstallationsState) {
  // The current installation is made first, so the first-generation marks land on top of its
  // state.
  ASSERT_TRUE(world.install(release_a()).ok());
  const std::string roaming = *world.machine.environment().get("APPDATA") + "\\Rovendal";
  world.write_state_noise(roaming + "\\tracker-settings.json", "{}");
  plant_first_generation();
  ASSERT_TRUE(remove_v1_installation_command(world.machine).ok());
  EXPECT_FALSE(world.exists("C:\\ProgramData\\Rovendal"));
  // The 32-bit product key goes, but the 64-bit one stays, along with the current installation's
  // settings, plugin registration and metadata.
  EXPECT_FALSE(product_key(RegistryView::view32));
  EXPECT_TRUE(product_key(RegistryView::view64));
  EXPECT_TRUE(world.exists(roaming + "\\tracker-settings.json"));
  EXPECT_EQ(testing::get_text(world.machine, Hive::local_machine, kEts2PluginsKey, "Rovendal"),
            "C:\\Rovendal\\bin\\Rovendal.dll");
  // The installed metadata must be exactly what release_a wrote.
  EXPECT_EQ(world.installed_metadata_json(),
            to_json(InstalledMetadata{"1.0.0", "production", "a1"}).dump());
}

// Neither refusal may remove anything, as the ProgramData check at the end shows.
TEST_F(FirstGenerationTest, RemovalWaitsForTheLockAndTheGames) {
  plant_first_generation();
  {
    // held goes out of scope at the block's end, and the next block expects the running-game
    // refusal rather than the lock one.
    auto held = acquire_operation_lock(world.machine, testing::win(std::string(kUpdateLockPath)));
    ASSERT_TRUE(held.ok());
    auto refused = remove_v1_installation_command(world.machine);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(),
              "Another Rovendal install, update, rollback, uninstall, or cleanup is already "
              "running");
  }
  {
    // A running amtrucks.exe makes the command name the ats game in its refusal.
    testing::RunningGame game(world.machine, "amtrucks.exe");
    auto refused = remove_v1_installation_command(world.machine);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "Migration stopped while running: American Truck Simulator");
  }
  EXPECT_TRUE(world.exists("C:\\ProgramData\\Rovendal"));
}

TEST_F(UninstallTest, StoredJobsOfTheDetectedGamesAreCounted) {
  // With no job folders, the count is 0 and the call still succeeds.
  auto none = delete_stored_job_data_command(world.machine);
  ASSERT_TRUE(none.ok()) << none.error().text();
  EXPECT_EQ(*none, 0u);
  // This Steam uninstall entry lets the ats folder be detected, so both games' job folders are
  // found.
  testing::set_text(world.machine, Hive::local_machine,
                    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 270880",
                    "InstallLocation", testing::kAtsFolder);
  plant(std::string(kEts2Plugins) + "\\rovendal_jobs", "job-1.json");
  plant(std::string(testing::kAtsPlugins) + "\\rovendal_jobs", "job-2.json");
  auto both = delete_stored_job_data_command(world.machine);
  ASSERT_TRUE(both.ok()) << both.error().text();
  // One job file in each game's job folder gives 2.
  EXPECT_EQ(*both, 2u);
  // The job folder goes, while the game executable beside it stays.
  EXPECT_FALSE(world.exists(std::string(kEts2Plugins) + "\\rovendal_jobs"));
  EXPECT_TRUE(world.exists(std::string(kEts2Plugins) + "\\eurotrucks2.exe"));
  // While the game runs, deletion is refused and names that game.
  testing::RunningGame game(world.machine);
  auto refused = delete_stored_job_data_command(world.machine);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(),
            "Stored jobs cannot be deleted while running: Euro Truck Simulator 2");
}

}  // namespace
}  // namespace rovendal::tracker
