/*
 * Checks how read_installed_locations and detect_game_paths choose game folders. The fixture
 * creates game folders under C:\Steam for both supported games and a second ETS2 folder at
 * D:\Saved, registers only the C:\Steam ones in the registry, and runs the registered installer.
 * Tests then write installed-locations.json by hand and compare three things: what the reader
 * returns, the pair detection offers, and the lines added to the error log. A usable saved folder
 * wins for its own game, one lacking its executable is dropped without a log line, and an
 * unreadable file makes every detection fall back to the registry folders and log why.
 */
#include <gtest/gtest.h>

#include "files/capped_read.h"
#include "services/error_log.h"
#include "tracker/games/game_paths.h"
#include "tracker/games/installed_locations.h"
#include "tracker_machine.h"

namespace rovendal::tracker {
namespace {

using platform::Hive;
using testing::kStateFolder;
using testing::make_game_folder;
using testing::ScriptedMachine;
using testing::set_text;
using testing::TempMachine;
using testing::win;
using testing::write_file;

// Uninstall key whose InstallLocation SetUp points at C:\Steam\ETS2; kAtsEntry below does the same
// for C:\Steam\ATS.
constexpr std::string_view kEts2Entry =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 227300";
constexpr std::string_view kAtsEntry =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 270880";

// Steam knows both games; the installer runs from its registered folder.
class GamePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_game_folder(machine_, "C:\\Steam\\ETS2", SupportedGame::ets2);
    make_game_folder(machine_, "C:\\Steam\\ATS", SupportedGame::ats);
    set_text(machine_, Hive::local_machine, kEts2Entry, "InstallLocation", "C:\\Steam\\ETS2");
    set_text(machine_, Hive::local_machine, kAtsEntry, "InstallLocation", "C:\\Steam\\ATS");
    // D:\Saved\ETS2 is a complete game folder but is never registered, so detection can only offer
    // it through a saved locations file.
    make_game_folder(machine_, "D:\\Saved\\ETS2", SupportedGame::ets2);
    testing::run_registered_installer(machine_);
  }

  // Writes the raw text as installed-locations.json in the state folder, so tests can supply
  // unknown fields, duplicate keys or truncated JSON that no serializer would produce.
  void save_locations(std::string_view json) {
    write_file(machine_, win(kStateFolder).join("installed-locations.json").text(), json);
  }

  // Reads the whole error log (capped at 1 << 20 bytes) and splits it on '\n'. A log that cannot
  // be read yields no lines, and text after the last newline is dropped: "a\nb\n" gives {"a","b"},
  // while "a\nb" gives {"a"}.
  std::vector<std::string> error_log_lines() {
    Result<std::string> log =
        read_text_file_capped(machine_.files(), services::error_log_path(machine_), 1 << 20);
    std::vector<std::string> lines;
    if (!log.ok())
      return lines;
    std::size_t start = 0;
    for (std::size_t end; (end = log->find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(log->substr(start, end - start));
    }
    return lines;
  }

  // temp_ must stay declared before machine_, because machine_ is built from temp_.machine() and
  // members initialise in declaration order.
  TempMachine temp_;
  ScriptedMachine machine_{temp_.machine()};
};

TEST_F(GamePathsTest, WithoutSavedLocationsSteamsFoldersAreOffered) {
  Result<std::vector<GameLocation>> saved = read_installed_locations(machine_);
  ASSERT_TRUE(saved.ok()) << saved.error().full_text();
  EXPECT_TRUE(saved->empty());
  EXPECT_EQ(detect_game_paths(machine_), (DetectedGamePaths{"C:\\Steam\\ETS2", "C:\\Steam\\ATS"}));
  EXPECT_TRUE(error_log_lines().empty());
}

// The null ats entry and the unknown "note" field are accepted. The saved ETS2 folder comes back
// as its \\?\-prefixed bin\win_x64 folder under the game's display name, and only ETS2 moves off
// the registry folder.
TEST_F(GamePathsTest, ASavedFolderWinsOverSteamForItsGameOnly) {
  save_locations(R"({"schema_version":1,"ets2":"D:\\Saved\\ETS2","ats":null,"note":"x"})");
  Result<std::vector<GameLocation>> saved = read_installed_locations(machine_);
  ASSERT_TRUE(saved.ok()) << saved.error().full_text();
  EXPECT_EQ(*saved, (std::vector<GameLocation>{
                        {"Euro Truck Simulator 2", win("\\\\?\\D:\\Saved\\ETS2\\bin\\win_x64")}}));
  EXPECT_EQ(detect_game_paths(machine_), (DetectedGamePaths{"D:\\Saved\\ETS2", "C:\\Steam\\ATS"}));
}

// Both saved folders fail the executable check: ETS2 loses eurotrucks2.exe, and D:\Saved\ATS was
// never created. Both are dropped, the result is empty rather than an error, and nothing is
// logged.
TEST_F(GamePathsTest, ASavedFolderWithoutItsExecutableIsSkippedSilently) {
  save_locations(R"({"schema_version":1,"ets2":"D:\\Saved\\ETS2","ats":"D:\\Saved\\ATS"})");
  testing::remove_file(machine_, "D:\\Saved\\ETS2\\bin\\win_x64\\eurotrucks2.exe");
  Result<std::vector<GameLocation>> saved = read_installed_locations(machine_);
  ASSERT_TRUE(saved.ok()) << saved.error().full_text();
  EXPECT_TRUE(saved->empty());
  EXPECT_EQ(detect_game_paths(machine_), (DetectedGamePaths{"C:\\Steam\\ETS2", "C:\\Steam\\ATS"}));
  EXPECT_TRUE(error_log_lines().empty());
}

// A saved file that cannot be used must not hide the games for good: every call answers Steam's
// folders and logs why the saved ones were passed over.
TEST_F(GamePathsTest, UnusableSavedLocationsAreLoggedAndSteamIsOffered) {
  // E:\Elsewhere is a complete ATS folder and D:\Linked\bin is a link to its bin, so a saved
  // "D:\Linked" has a plugin path that resolves outside D:\Linked.
  make_game_folder(machine_, "E:\\Elsewhere", SupportedGame::ats);
  ASSERT_TRUE(machine_.files().create_directories(win("D:\\Linked")).ok());
  ASSERT_TRUE(
      machine_.files().create_link(win("E:\\Elsewhere\\bin"), win("D:\\Linked\\bin"), true).ok());
  struct Case {
    std::string_view json;
    std::string_view error;
  };
  // The cases are: an unsupported schema_version, a key given twice, JSON cut off mid-object, and
  // a folder reached through the link above. Each is matched on the prefix of its error text.
  const Case cases[] = {
      {R"({"schema_version":2,"ets2":"D:\\Saved\\ETS2"})",
       "Installed game-location metadata is invalid"},
      {R"({"schema_version":1,"ets2":"D:\\Saved\\ETS2","ets2":null})",
       "duplicate field `ets2` at line 1"},
      {"{\"schema_version\":1,", "EOF while parsing"},
      {R"({"schema_version":1,"ats":"D:\\Linked"})",
       "American Truck Simulator plugin path resolves outside the game directory"},
  };
  for (const Case& c : cases) {
    save_locations(c.json);
    Result<std::vector<GameLocation>> saved = read_installed_locations(machine_);
    ASSERT_FALSE(saved.ok()) << c.json;
    EXPECT_TRUE(saved.error().text().starts_with(c.error)) << saved.error().text();

    // The log grows across cases, so the count is taken before each detection to prove exactly one
    // line is added per call, and that line carries the same error text as the reader.
    const std::size_t lines_before = error_log_lines().size();
    EXPECT_EQ(detect_game_paths(machine_),
              (DetectedGamePaths{"C:\\Steam\\ETS2", "C:\\Steam\\ATS"}));
    const std::vector<std::string> lines = error_log_lines();
    ASSERT_EQ(lines.size(), lines_before + 1) << c.json;
    EXPECT_NE(lines.back().find("] restore saved game locations: " + std::string(c.error)),
              std::string::npos)
        << lines.back();
  }
}

}  // namespace
}  // namespace rovendal::tracker
