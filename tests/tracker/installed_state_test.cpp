/*
 * Tests how install state is read and written. InstalledMetadataTest installs release A in a fresh
 * InstallWorld per case, damages one piece, and checks what read_installed_metadata returns. The
 * other tests call helpers directly: merging saved and chosen game locations, checking chosen
 * folders on disk, the installed-locations JSON layout, where manifest files land, finding the
 * plugin library, and the registry effects of finalizing an update.
 */
#include <gtest/gtest.h>

#include "install_world.h"
#include "platform/registry.h"
#include "support/registry_checks.h"
#include "tracker/games/game_locations.h"
#include "tracker/install/file_destinations.h"
#include "tracker/install/finalize_install.h"
#include "tracker/install/installed_manifest.h"
#include "tracker/install/plugin_library.h"

namespace rovendal::tracker {
namespace {

using platform::Hive;
using platform::RegistryView;
using testing::InstallWorld;
using testing::release_a;

// The installed manifest in the test state folder, which install writes and several cases damage.
const std::string kManifestFile = std::string(testing::kStateFolder) + "\\installed-manifest.json";

TEST(InstalledMetadataTest, EachMissingPieceReadsAsItShould) {
  struct Case {
    const char* what;
    std::function<void(InstallWorld&)> change;
    std::optional<std::string> build_id;  // "-" for not installed
  };
  // Losing the bin folder, the InstalledBranch value or the plugin library, or a changed
  // InstalledVersion, reads as not installed. A missing or unparsable manifest still reads as
  // installed, but with no build id.
  const std::vector<Case> cases = {
      {"complete", [](InstallWorld&) {}, "a1"},
      {"no bin folder",
       [](InstallWorld& w) {
         ASSERT_TRUE(w.real_files().remove_tree(testing::win("C:\\Rovendal\\bin")).ok());
       },
       "-"},
      {"bin is a file",
       [](InstallWorld& w) {
         ASSERT_TRUE(w.real_files().remove_tree(testing::win("C:\\Rovendal\\bin")).ok());
         // bin becomes an empty file and the manifest is garbled. This still yields metadata,
         // without a build id.
         w.write_state_noise("C:\\Rovendal\\bin", "");
         w.write_state_noise(kManifestFile, "not json");
       },
       std::nullopt},
      {"no branch value",
       [](InstallWorld& w) {
         ASSERT_TRUE(w.machine.registry()
                         .delete_value(Hive::local_machine, kProductKey, "InstalledBranch",
                                       RegistryView::view64)
                         .ok());
       },
       "-"},
      {"manifest missing",
       [](InstallWorld& w) {
         ASSERT_TRUE(w.real_files().remove_file(testing::win(kManifestFile)).ok());
       },
       std::nullopt},
      {"manifest not JSON", [](InstallWorld& w) { w.write_state_noise(kManifestFile, "{"); },
       std::nullopt},
      {"manifest of another version",
       [](InstallWorld& w) {
         testing::set_text(w.machine, Hive::local_machine, kProductKey, "InstalledVersion",
                           "1.0.1");
       },
       "-"},
      {"plugin library deleted",
       [](InstallWorld& w) {
         ASSERT_TRUE(
             w.real_files().remove_file(testing::win("C:\\Rovendal\\bin\\Rovendal.dll")).ok());
       },
       "-"},
  };
  for (const Case& test : cases) {
    // Each case damages the install, so it needs its own world.
    InstallWorld world;
    ASSERT_TRUE(world.install(release_a()).ok());
    test.change(world);
    const auto installed = read_installed_metadata(world.machine, world.config);
    // There are three outcomes. "-" expects no metadata, nullopt expects metadata whose build_id
    // is nullopt, and a value expects that build id.
    if (test.build_id == "-") {
      EXPECT_EQ(installed, std::nullopt) << test.what;
      continue;
    }
    ASSERT_TRUE(installed) << test.what;
    EXPECT_EQ(installed->build_id, test.build_id) << test.what;
  }
}

// These display names are the ones the expected error texts below contain.
GameLocation ets2(std::string path) {
  return {"Euro Truck Simulator 2", platform::WinPath(path)};
}
GameLocation ats(std::string path) {
  return {"American Truck Simulator", platform::WinPath(path)};
}

TEST(GameLocationMergeTest, SavedFirstOneFolderPerGameAndGame) {
  struct Case {
    const char* what;
    std::vector<GameLocation> saved, chosen;
    std::string outcome;  // the merged paths joined by "|", or the error
  };
  // Paths compare regardless of case and separator, and the saved spelling is kept.
  // "\\?\d:/e/BIN/win_x64" matches the saved "\\?\D:\E\bin\win_x64" and yields one entry. A second
  // folder for a saved game, or one folder for both games, is an error.
  const std::vector<Case> cases = {
      {"new game appended",
       {ets2("\\\\?\\D:\\E\\bin\\win_x64")},
       {ats("\\\\?\\D:\\A\\bin\\win_x64")},
       "\\\\?\\D:\\E\\bin\\win_x64|\\\\?\\D:\\A\\bin\\win_x64"},
      {"same folder again kept once",
       {ets2("\\\\?\\D:\\E\\bin\\win_x64")},
       {ets2("\\\\?\\d:/e/BIN/win_x64")},
       "\\\\?\\D:\\E\\bin\\win_x64"},
      {"other folder for a saved game",
       {ets2("\\\\?\\D:\\E\\bin\\win_x64")},
       {ets2("\\\\?\\D:\\F\\bin\\win_x64")},
       "Euro Truck Simulator 2 has conflicting saved game locations"},
      {"one folder for both games",
       {ets2("\\\\?\\D:\\E\\bin\\win_x64")},
       {ats("\\\\?\\D:\\E\\bin\\win_x64")},
       "ETS2 and ATS cannot use the same game directory"},
  };
  for (const Case& test : cases) {
    auto merged = merge_game_locations(test.saved, test.chosen);
    std::string outcome;
    if (!merged.ok()) {
      outcome = merged.error().text();
    } else {
      for (const GameLocation& location : *merged)
        outcome += (outcome.empty() ? "" : "|") + location.path.text();
    }
    EXPECT_EQ(outcome, test.outcome) << test.what;
  }
}

TEST(GameLocationChoiceTest, ChosenFoldersAreCheckedOnDisk) {
  InstallWorld world;
  // The folder is made for both games so that the choice fails on the shared-folder rule and not
  // on existence. "E:/Both" and "e:\BOTH" differ only in spelling.
  testing::make_game_folder(world.machine, "E:\\Both", SupportedGame::ats);
  testing::make_game_folder(world.machine, "E:\\Both", SupportedGame::ets2);
  auto same = selected_game_locations(world.machine.files(), std::string("E:/Both"),
                                      std::string("e:\\BOTH"));
  ASSERT_FALSE(same.ok());
  EXPECT_EQ(same.error().text(), "ETS2 and ATS cannot use the same game directory");
  auto missing =
      selected_game_locations(world.machine.files(), std::string("E:\\Nowhere"), std::nullopt);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "Euro Truck Simulator 2 path does not exist: E:\\Nowhere");
}

TEST(InstalledLocationsFileTest, LayoutIsFixed) {
  EXPECT_EQ(*installed_locations_json({}),
            "{\n  \"schema_version\": 1,\n  \"ets2\": null,\n  \"ats\": null\n}");
  EXPECT_EQ(*installed_locations_json({ets2("\\\\?\\D:\\Old\\bin\\win_x64"),
                                       ats("\\\\?\\D:\\A\\bin\\win_x64"),
                                       ets2("\\\\?\\D:\\New\\bin\\win_x64")}),
            "{\n  \"schema_version\": 1,\n  \"ets2\": \"D:\\\\New\",\n  \"ats\": \"D:\\\\A\"\n}");
  EXPECT_EQ(installed_locations_json({{"Other Game", platform::WinPath("D:\\X\\bin\\win_x64")}})
                .error()
                .text(),
            "Unsupported saved game location");
  EXPECT_EQ(installed_locations_json({ets2("D:\\")}).error().text(),
            "Game plugin directory is malformed");
}

TEST(FileDestinationsTest, GameFilesGoToEveryPluginFolderFixedOnesOnce) {
  const std::vector<GameLocation> two = {ets2("\\\\?\\D:\\E\\bin\\win_x64"),
                                         ats("\\\\?\\D:\\A\\bin\\win_x64")};
  struct Case {
    ManifestFile file;
    std::vector<GameLocation> locations;
    std::string outcome;
  };
  // The token is matched regardless of case, and any tail after it is ignored. Both spellings give
  // one destination per plugin folder, in location order, and no locations give an empty result,
  // not an error. Fixed folders are normalized, so "c:/rovendal/bin" becomes "C:\Rovendal\bin",
  // and they must lie under the Rovendal directory. ".." is refused as a filename.
  const std::vector<Case> cases = {
      {{"x.dll", "", 1, "%game_install_location%"},
       two,
       "\\\\?\\D:\\E\\bin\\win_x64\\x.dll|\\\\?\\D:\\A\\bin\\win_x64\\x.dll"},
      {{"x.dll", "", 1, "%GAME_install_location%/bin/win_x64"},
       two,
       "\\\\?\\D:\\E\\bin\\win_x64\\x.dll|\\\\?\\D:\\A\\bin\\win_x64\\x.dll"},
      {{"x.dll", "", 1, "%game_install_location%"}, {}, ""},
      {{"x.dll", "", 1, "c:/rovendal/bin"}, two, "C:\\Rovendal\\bin\\x.dll"},
      {{"..", "", 1, "C:\\Rovendal"}, two, "Invalid Windows path component: .."},
      {{"x.dll", "", 1, "C:\\Windows"},
       two,
       "Manifest install location is outside the Rovendal directory"},
  };
  for (const Case& test : cases) {
    auto destinations = file_destinations(test.file, test.locations);
    std::string outcome;
    if (!destinations.ok()) {
      outcome = destinations.error().text();
    } else {
      for (const platform::WinPath& path : *destinations)
        outcome += (outcome.empty() ? "" : "|") + path.text();
    }
    EXPECT_EQ(outcome, test.outcome) << test.file.filename << " " << test.file.install_location;
  }
}

TEST(PluginLibraryTest, FoundIgnoringCaseButNeverInAGameFolder) {
  WindowsPlatform platform;
  // The library is found by filename regardless of case, and the result keeps the manifest's
  // spelling. Moved to a game location it is an error, and with the entry removed the result is an
  // empty optional, not an error.
  platform.files = {{"tracker.exe", "", 1, "C:\\Rovendal\\bin"},
                    {"ROVENDAL.DLL", "", 1, "C:/Rovendal/bin"}};
  EXPECT_EQ((*plugin_dll_path(platform))->text(), "C:\\Rovendal\\bin\\ROVENDAL.DLL");
  platform.files[1].install_location = "%game_install_location%";
  EXPECT_EQ(plugin_dll_path(platform).error().text(),
            "Rovendal.dll must be installed under C:\\Rovendal");
  platform.files.pop_back();
  EXPECT_EQ(*plugin_dll_path(platform), std::nullopt);
}

TEST(FinalizationTest, UpdateRegistersOnlyGamesWithAPluginsKey) {
  InstallWorld world;
  // Installed with neither game chosen. Only the first game's plugins key is then created by hand.
  ASSERT_TRUE(world.install(release_a(), std::nullopt, std::nullopt).ok());
  const std::string ets2_key = game_plugins_key("Euro Truck Simulator 2");
  const std::string ats_key = game_plugins_key("American Truck Simulator");
  ASSERT_TRUE(world.machine.registry()
                  .create_key(Hive::local_machine, ets2_key, RegistryView::view64)
                  .ok());
  // A suppressed version is planted so the test can show that finalizing clears it.
  testing::set_text(world.machine, Hive::current_user, kProductKey, "SuppressedVersion", "9.0.0");
  auto manifest = read_installed_manifest(world.machine, world.config);
  ASSERT_TRUE(manifest.ok() && *manifest);
  // The Rovendal value is written only under the existing plugins key, and the other game's key
  // stays missing.
  ASSERT_TRUE(finalize_update_install(world.machine, world.config, **manifest, {}).ok());
  EXPECT_EQ(testing::get_text(world.machine, Hive::local_machine, ets2_key, "Rovendal"),
            "C:\\Rovendal\\bin\\Rovendal.dll");
  EXPECT_TRUE(
      test_support::registry_key_missing(world.machine.registry(), Hive::local_machine, ats_key));
  EXPECT_EQ(testing::get_text(world.machine, Hive::current_user, kProductKey, "SuppressedVersion"),
            std::nullopt);
}

TEST(FinalizationTest, ClearingTheSuppressionCreatesTheSettingsKey) {
  // A bare machine with nothing installed. Clearing still succeeds and leaves the product key
  // present in the current-user hive.
  testing::TempMachine temp;
  ASSERT_TRUE(clear_suppressed_update(temp.machine().registry()).ok());
  EXPECT_TRUE(test_support::registry_key_exists(temp.machine().registry(), Hive::current_user,
                                                kProductKey));
}

}  // namespace
}  // namespace rovendal::tracker
