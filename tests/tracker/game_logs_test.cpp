/*
 * Checks choosing, clearing and automatically finding each game's game.log.txt. A chosen path is
 * saved in the settings key, the user environment key and the process environment. The tests read
 * all three back to see that a refused choice or a clear leaves nothing behind. The fixture unsets
 * USERPROFILE, so automatic lookup finds only what a test plants.
 */
#include <gtest/gtest.h>

#include "tracker/games/game_logs.h"
#include "tracker/registry_keys.h"
#include "tracker/tracker_commands.h"
#include "tracker_machine.h"

namespace rovendal::tracker {
namespace {

using platform::Hive;
using testing::get_text;
using testing::make_folder;
using testing::set_text;
using testing::TempMachine;
using testing::write_file;

// Each log holds its own game's init marker, which is what the content check looks for.
constexpr std::string_view kEts2Log =
    "Game Log\n00:00:00.000 : Euro Truck Simulator 2 init ver.1\n";
constexpr std::string_view kAtsLog = "00:00:00.000 : American Truck Simulator init ver.1\n";

class GameLogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No Documents folder to find automatically unless a test makes one.
    machine().environment().unset("USERPROFILE");
    write_file(machine(), "D:\\Logs\\ETS2\\GAME.LOG.TXT", kEts2Log);
    write_file(machine(), "D:\\Logs\\ATS\\game.log.txt", kAtsLog);
  }
  platform::Machine& machine() { return temp_.machine(); }

  std::optional<std::string> saved_value(std::string_view name) {
    return get_text(machine(), Hive::current_user, kSettingsKey, name);
  }
  std::optional<std::string> user_environment_value(std::string_view name) {
    return get_text(machine(), Hive::current_user, kUserEnvironmentKey, name);
  }

  TempMachine temp_;
};

TEST_F(GameLogsTest, AChosenLogIsSavedCanonicallyInAllThreePlaces) {
  // Surrounding whitespace is trimmed, and the lower-case, forward-slash input is saved in the
  // file's on-disk spelling, upper-case name included.
  Result<GameLogPaths> logs =
      set_game_log_path(machine(), "eut2", "  d:/logs/ets2/game.log.txt \t");
  ASSERT_TRUE(logs.ok()) << logs.error().full_text();
  const std::string saved = "D:\\Logs\\ETS2\\GAME.LOG.TXT";
  EXPECT_EQ(logs->ets2, (GameLogPath{saved, "custom", true}));
  EXPECT_EQ(logs->ats, (GameLogPath{std::nullopt, "not-found", false}));
  EXPECT_EQ(saved_value("ETS2LogPath"), saved);
  EXPECT_EQ(user_environment_value("ROVENDAL_ETS2_GAME_LOG"), saved);
  EXPECT_EQ(machine().environment().get("ROVENDAL_ETS2_GAME_LOG"), saved);
  EXPECT_EQ(saved_value("ATSLogPath"), std::nullopt);

  // The choice stays custom after the file is gone.
  testing::remove_file(machine(), saved);
  // The third field follows whether the file exists, so it turns false while the source stays
  // custom.
  EXPECT_EQ(get_game_log_paths(machine()).ets2, (GameLogPath{saved, "custom", false}));
}

TEST_F(GameLogsTest, ChoicesThatAreRefusedChangeNothing) {
  make_folder(machine(), "D:\\Logs\\Folder\\game.log.txt");
  write_file(machine(), "D:\\Logs\\Named\\game.log", kEts2Log);
  write_file(machine(), "D:\\Logs\\Late\\game.log.txt",
             std::string(2 * 1024 * 1024, 'x') + std::string(kEts2Log));
  struct Case {
    std::string_view game_id;
    std::string_view path;
    std::string_view error;
  };
  // ets2 and EUT2 are refused while eut2 is accepted, so ids are matched exactly. A folder named
  // like the log counts as missing, the file must be named game.log.txt, and its content must
  // carry the chosen game's marker.
  const Case cases[] = {
      {"ets2", "D:\\Logs\\ETS2\\GAME.LOG.TXT", "Unsupported game identifier"},
      {"EUT2", "D:\\Logs\\ETS2\\GAME.LOG.TXT", "Unsupported game identifier"},
      {"eut2", "D:\\Logs\\Missing\\game.log.txt", "The selected game.log.txt file does not exist"},
      {"eut2", "D:\\Logs\\Folder\\game.log.txt", "The selected game.log.txt file does not exist"},
      {"eut2", "D:\\Logs\\Named\\game.log", "Select the game's game.log.txt file"},
      {"eut2", "D:\\Logs\\ATS\\game.log.txt",
       "The selected file does not appear to belong to the chosen game"},
      {"ats", "D:\\Logs\\ETS2\\GAME.LOG.TXT",
       "The selected file does not appear to belong to the chosen game"},
      // The marker must lie within the first 2 MiB.
      {"eut2", "D:\\Logs\\Late\\game.log.txt",
       "The selected file does not appear to belong to the chosen game"},
  };
  for (const Case& c : cases) {
    Result<GameLogPaths> logs = set_game_log_path(machine(), c.game_id, c.path);
    ASSERT_FALSE(logs.ok()) << c.path;
    EXPECT_EQ(logs.error().text(), c.error);
  }
  // These are checked once after all the cases: no refused attempt saved anything in any of the
  // places.
  EXPECT_EQ(saved_value("ETS2LogPath"), std::nullopt);
  EXPECT_EQ(saved_value("ATSLogPath"), std::nullopt);
  EXPECT_EQ(user_environment_value("ROVENDAL_ETS2_GAME_LOG"), std::nullopt);
  EXPECT_EQ(machine().environment().get("ROVENDAL_ATS_GAME_LOG"), std::nullopt);
}

TEST_F(GameLogsTest, AMarkerEndingExactlyAtTheLimitIsFound) {
  constexpr std::string_view marker = "Euro Truck Simulator 2 init";
  // The file is 2 MiB plus one byte. The limit covers bytes 0 to 2097151, and the marker ends
  // exactly at byte 2097151, with "!" just past it.
  write_file(machine(), "D:\\Logs\\Edge\\game.log.txt",
             std::string(2 * 1024 * 1024 - marker.size(), 'x') + std::string(marker) + "!");
  EXPECT_TRUE(set_game_log_path(machine(), "eut2", "D:\\Logs\\Edge\\game.log.txt").ok());
}

TEST_F(GameLogsTest, ClearingForgetsTheChoiceEverywhereAndNeedsNothingSaved) {
  // Clearing when nothing was saved still succeeds.
  Result<GameLogPaths> cleared = clear_game_log_path(machine(), "ats");
  ASSERT_TRUE(cleared.ok()) << cleared.error().full_text();

  ASSERT_TRUE(set_game_log_path(machine(), "ats", "D:\\Logs\\ATS\\game.log.txt").ok());
  cleared = clear_game_log_path(machine(), "ats");
  ASSERT_TRUE(cleared.ok()) << cleared.error().full_text();
  EXPECT_EQ(cleared->ats, (GameLogPath{std::nullopt, "not-found", false}));
  EXPECT_EQ(saved_value("ATSLogPath"), std::nullopt);
  EXPECT_EQ(user_environment_value("ROVENDAL_ATS_GAME_LOG"), std::nullopt);
  EXPECT_EQ(machine().environment().get("ROVENDAL_ATS_GAME_LOG"), std::nullopt);

  // Clearing uses the same exact ids as setting, so ets2 is refused.
  Result<GameLogPaths> refused = clear_game_log_path(machine(), "ets2");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "Unsupported game identifier");
}

TEST_F(GameLogsTest, WithoutAChoiceTheLogIsLookedForInDocuments) {
  const std::string_view shell_folders = kShellFoldersKey;
  write_file(machine(), "E:\\My Docs\\Euro Truck Simulator 2\\game.log.txt", kEts2Log);
  write_file(machine(), "C:\\Users\\Driver\\Documents\\American Truck Simulator\\game.log.txt",
             kAtsLog);

  // The Personal value gives the Documents folder, and the log is looked for below it in a folder
  // named for the game, with automatic as the source.
  set_text(machine(), Hive::current_user, shell_folders, "Personal", "E:\\My Docs");
  EXPECT_EQ(game_log_path(machine(), "eut2"),
            (GameLogPath{"E:\\My Docs\\Euro Truck Simulator 2\\game.log.txt", "automatic", true}));
  // ats has no log under E:\My Docs, so it is not-found here even though a log exists under the
  // profile, which is not set yet.
  EXPECT_EQ(game_log_path(machine(), "ats"), (GameLogPath{std::nullopt, "not-found", false}));

  // A blank "Personal" falls back to the profile's Documents folder.
  set_text(machine(), Hive::current_user, shell_folders, "Personal", "  ");
  machine().environment().set("USERPROFILE", "C:\\Users\\Driver");
  EXPECT_EQ(game_log_path(machine(), "ats"),
            (GameLogPath{"C:\\Users\\Driver\\Documents\\American Truck Simulator\\game.log.txt",
                         "automatic", true}));

  // ets2 is not an accepted id; game_log_path gives not-found for it instead of an error.
  EXPECT_EQ(game_log_path(machine(), "ets2"), (GameLogPath{std::nullopt, "not-found", false}));
}

}  // namespace
}  // namespace rovendal::tracker
