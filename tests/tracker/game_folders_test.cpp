/*
 * Checks how a chosen game folder becomes a canonical plugin folder path, how that result becomes
 * a compatibility verdict, and how saved plugin folders map back to game folders. The fixture
 * builds one valid game folder, one folder without the executable, a plain file, and a folder
 * whose bin is a junction to a game layout on another drive.
 */
#include <gtest/gtest.h>

#include "tracker/games/game_compatibility.h"
#include "tracker/games/game_plugin_dir.h"
#include "tracker/games/saved_game_roots.h"
#include "tracker_machine.h"

namespace rovendal::tracker {
namespace {

using testing::make_folder;
using testing::make_game_folder;
using testing::TempMachine;
using testing::win;
using testing::write_file;

class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_game_folder(machine(), "D:\\Games\\ETS2", SupportedGame::ets2);
    make_folder(machine(), "D:\\Games\\Empty\\bin\\win_x64");
    write_file(machine(), "D:\\Games\\notes.txt", "not a folder");
    // "bin" of this game folder is a link to a plugin folder somewhere else.
    make_game_folder(machine(), "E:\\Elsewhere", SupportedGame::ets2);
    make_folder(machine(), "D:\\Games\\Linked");
    // The link's target is a valid game layout, so the only thing wrong with D:\Games\Linked is
    // that its plugin folder resolves outside it.
    ASSERT_TRUE(machine()
                    .files()
                    .create_link(win("E:\\Elsewhere\\bin"), win("D:\\Games\\Linked\\bin"), true)
                    .ok());
  }
  platform::Machine& machine() { return temp_.machine(); }

  TempMachine temp_;
};

TEST_F(GameFolderTest, PluginDirIsTheCanonicalBinWin64OfAGameFolder) {
  Result<platform::WinPath> plugin_dir = game_plugin_dir(
      machine().files(), "D:\\Games\\ETS2", "eurotrucks2.exe", "Euro Truck Simulator 2");
  ASSERT_TRUE(plugin_dir.ok()) << plugin_dir.error().full_text();
  // The result has the long-path prefix and backslashes. A lower-case, forward-slash spelling with
  // a trailing slash yields the same text, so the letter case comes from the disk and not from the
  // input.
  EXPECT_EQ(plugin_dir->text(), "\\\\?\\D:\\Games\\ETS2\\bin\\win_x64");

  Result<platform::WinPath> respelled = game_plugin_dir(
      machine().files(), "d:/games/ets2/", "eurotrucks2.exe", "Euro Truck Simulator 2");
  ASSERT_TRUE(respelled.ok()) << respelled.error().full_text();
  EXPECT_EQ(respelled->text(), plugin_dir->text());
}

TEST_F(GameFolderTest, PluginDirRefusals) {
  struct Case {
    std::string_view folder;
    SupportedGame game;
    std::string_view error;
  };
  // A missing path is quoted exactly as typed, while a missing executable is reported at the
  // canonical path. A valid folder of one game fails the executable check when the other game is
  // asked for.
  const Case cases[] = {
      {"D:\\Games\\Nope", SupportedGame::ets2,
       "Euro Truck Simulator 2 path does not exist: D:\\Games\\Nope"},
      {"d:/games/nope/", SupportedGame::ats,
       "American Truck Simulator path does not exist: d:/games/nope/"},
      {"D:\\Games\\notes.txt", SupportedGame::ets2,
       "Euro Truck Simulator 2 path is not a directory"},
      {"D:\\Games\\Empty", SupportedGame::ets2,
       "Euro Truck Simulator 2 was not found at "
       "\\\\?\\D:\\Games\\Empty\\bin\\win_x64\\eurotrucks2.exe"},
      {"D:\\Games\\ETS2", SupportedGame::ats,
       "American Truck Simulator was not found at "
       "\\\\?\\D:\\Games\\ETS2\\bin\\win_x64\\amtrucks.exe"},
      {"D:\\Games\\Linked", SupportedGame::ets2,
       "Euro Truck Simulator 2 plugin path resolves outside the game directory"},
  };
  // game_facts supplies each game's executable and display name, which is why the messages begin
  // with the game's name.
  for (const Case& c : cases) {
    const GameFacts& facts = game_facts(c.game);
    Result<platform::WinPath> plugin_dir =
        game_plugin_dir(machine().files(), c.folder, facts.executable, facts.name);
    ASSERT_FALSE(plugin_dir.ok()) << c.folder;
    EXPECT_EQ(plugin_dir.error().text(), c.error);
  }
}

TEST_F(GameFolderTest, CompatibilityVerdicts) {
  // verdict builds the expected struct; only supported verdicts carry a runtime and an
  // architecture.
  auto verdict = [](std::string status, std::optional<std::string> path,
                    std::optional<std::string> reason) {
    GameCompatibility compatibility;
    compatibility.status = std::move(status);
    compatibility.path = std::move(path);
    compatibility.reason = std::move(reason);
    if (compatibility.status == "supported") {
      compatibility.runtime = "windows";
      compatibility.architecture = "x86_64";
    }
    return compatibility;
  };
  struct Case {
    std::optional<std::string> folder;
    SupportedGame game;
    GameCompatibility expected;
  };
  // Absent, empty and whitespace-only input, including a non-ASCII space, counts as not selected
  // and not as invalid. An invalid verdict keeps the path as typed and takes game_plugin_dir's
  // refusal text as its reason.
  const Case cases[] = {
      {std::nullopt, SupportedGame::ets2, verdict("not-selected", std::nullopt, std::nullopt)},
      {"", SupportedGame::ets2, verdict("not-selected", std::nullopt, std::nullopt)},
      {" \t\u3000", SupportedGame::ats, verdict("not-selected", std::nullopt, std::nullopt)},
      {"D:\\Games\\ETS2", SupportedGame::ets2,
       verdict("supported", "D:\\Games\\ETS2", std::nullopt)},
      {"D:\\Games\\Missing", SupportedGame::ets2,
       verdict("invalid", "D:\\Games\\Missing",
               "Euro Truck Simulator 2 path does not exist: D:\\Games\\Missing")},
      {"D:\\Games\\ETS2", SupportedGame::ats,
       verdict("invalid", "D:\\Games\\ETS2",
               "American Truck Simulator was not found at "
               "\\\\?\\D:\\Games\\ETS2\\bin\\win_x64\\amtrucks.exe")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game_compatibility(machine().files(), c.folder, c.game), c.expected)
        << c.folder.value_or("(none)");
  }
}

TEST(SavedGameRootsTest, GameFoldersBehindSavedPluginFolders) {
  struct Case {
    std::vector<GameLocation> locations;
    std::optional<std::string> ets2;
    std::optional<std::string> ats;
  };
  // A saved plugin folder maps back by dropping the long-path prefix and the trailing bin\win_x64,
  // and the UNC form becomes a \\server\share path. An empty list gives no roots.
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{{"Euro Truck Simulator 2", win("\\\\?\\D:\\Games\\ETS2\\bin\\win_x64")},
        {"American Truck Simulator", win("\\\\?\\UNC\\server\\share\\ATS\\bin\\win_x64")}},
       "D:\\Games\\ETS2",
       "\\\\server\\share\\ATS"},
      // A later location of the same game replaces an earlier one.
      {{{"Euro Truck Simulator 2", win("\\\\?\\D:\\A\\bin\\win_x64")},
        {"Euro Truck Simulator 2", win("\\\\?\\D:\\B\\bin\\win_x64")}},
       "D:\\B",
       std::nullopt},
  };
  for (const Case& c : cases) {
    Result<SavedGameRoots> roots = saved_game_roots(c.locations);
    ASSERT_TRUE(roots.ok()) << roots.error().text();
    EXPECT_EQ(roots->ets2, c.ets2);
    EXPECT_EQ(roots->ats, c.ats);
  }
}

TEST(SavedGameRootsTest, TheFirstBadLocationFailsTheWhole) {
  struct Case {
    std::vector<GameLocation> locations;
    std::string_view error;
  };
  // One bad entry fails the whole list, even after a good one. A folder without the bin\win_x64
  // ending, an unknown game name and a path that is not valid Unicode are each refused; the last
  // quotes the game folder without its plugin tail.
  const Case cases[] = {
      {{{"Euro Truck Simulator 2", win("\\\\?\\D:\\win_x64")}},
       "Game plugin directory is malformed"},
      {{{"Farming Simulator", win("\\\\?\\D:\\FS\\bin\\win_x64")}},
       "Unsupported saved game location"},
      {{{"American Truck Simulator", win("\\\\?\\D:\\AT\xFFS\\bin\\win_x64")}},
       "Saved game location is not valid Unicode: \\\\?\\D:\\AT\xEF\xBF\xBDS"},
      {{{"Euro Truck Simulator 2", win("\\\\?\\D:\\ETS2\\bin\\win_x64")},
        {"Euro Truck Simulator 2", win("win_x64")}},
       "Game plugin directory is malformed"},
  };
  for (const Case& c : cases) {
    Result<SavedGameRoots> roots = saved_game_roots(c.locations);
    ASSERT_FALSE(roots.ok()) << c.error;
    EXPECT_EQ(roots.error().text(), c.error);
  }
}

}  // namespace
}  // namespace rovendal::tracker
