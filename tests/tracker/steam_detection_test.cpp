/*
 * Tests how the Steam install folder, its libraries and a game's folder are found. Candidate Steam
 * folders come from registry values and the Program Files environment variables. steam_libraries
 * expands one folder into the existing libraries named in its libraryfolders.vdf.
 * detect_steam_game and find_steam_game look for the game's app manifest across them.
 * game_install_location tries the game's uninstall entries before the Steam scan. The helpers
 * write minimal manifest and library files into a temporary machine, so each test controls exactly
 * which folders exist.
 */
#include <gtest/gtest.h>

#include "tracker/games/game_install_location.h"
#include "tracker/games/steam_folders.h"
#include "tracker/games/steam_game.h"
#include "tracker_machine.h"

namespace rovendal::tracker {
namespace {

using platform::Hive;
using testing::make_folder;
using testing::make_game_folder;
using testing::set_text;
using testing::TempMachine;
using testing::win;
using testing::write_file;

// Turns paths into text so the expected lists can be plain strings.
std::vector<std::string> texts(const std::vector<platform::WinPath>& paths) {
  std::vector<std::string> out;
  for (const platform::WinPath& path : paths)
    out.push_back(path.text());
  return out;
}

// A minimal app manifest in Steam's key-value text, with fixed StateFlags 4 and buildid 14938264
// that detection is expected to report.
std::string app_manifest(std::string_view app_id, std::string_view install_dir) {
  return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::string(app_id) +
         "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + std::string(install_dir) +
         "\"\n\t\"buildid\"\t\t\"14938264\"\n}\n";
}

// A Steam library whose app manifest names `install_dir`; the game folder is created with its
// executable only when `with_game`.
void add_game_to_library(platform::Machine& machine, std::string_view library, SupportedGame game,
                         std::string_view install_dir, bool with_game = true) {
  const platform::WinPath steamapps = win(library).join("steamapps");
  // The file is named with the game's Steam app id, the name detection reads for that game.
  std::string manifest_name = "appmanifest_" + std::string(game_facts(game).steam_app_id) + ".acf";
  write_file(machine, steamapps.join(manifest_name).text(),
             app_manifest(game_facts(game).steam_app_id, install_dir));
  if (with_game) {
    make_game_folder(machine, steamapps.join("common").join(install_dir).text(), game);
  }
}

void write_library_folders(platform::Machine& machine, std::string_view steam_folder,
                           const std::vector<std::string>& vdf_paths) {
  std::string vdf = "\"libraryfolders\"\n{\n";
  int index = 0;
  for (const std::string& path : vdf_paths) {
    // Paths go in verbatim, so callers pass doubled backslashes, which the reader turns back into
    // single ones.
    vdf += "\t\"" + std::to_string(index++) + "\"\n\t{\n\t\t\"path\"\t\t\"" + path + "\"\n\t}\n";
  }
  vdf += "}\n";
  write_file(machine, win(steam_folder).join("steamapps").join("libraryfolders.vdf").text(), vdf);
}

TEST(SteamInstallPathTest, CandidatesComeInTrustOrderTrimmedAndWithBackslashes) {
  TempMachine temp;
  platform::Machine& machine = temp.machine();
  set_text(machine, Hive::current_user, "Software\\Valve\\Steam", "SteamPath",
           "  c:/program files (x86)/steam  ");
  ASSERT_TRUE(machine.registry()
                  .set_value(Hive::current_user, "Software\\Valve\\Steam", "InstallPath",
                             platform::RegistryValue::dword(1), platform::RegistryView::view64)
                  .ok());
  ASSERT_TRUE(
      machine.registry()
          .set_value(Hive::local_machine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath",
                     platform::RegistryValue::string("D:\\Steam", platform::ValueType::expand_sz),
                     platform::RegistryView::view64)
          .ok());
  set_text(machine, Hive::local_machine, "SOFTWARE\\Valve\\Steam", "InstallPath", " \t ");
  machine.environment().set("ProgramFiles(x86)", "C:\\Program Files (x86)");
  machine.environment().set("ProgramFiles", "C:\\Program Files");

  // The trimmed SteamPath comes first, with slashes turned into backslashes and letter case kept.
  // Next is the expand_sz InstallPath from WOW6432Node, then the folders derived from
  // ProgramFiles(x86) and ProgramFiles. The DWORD value and the whitespace-only value are skipped.
  EXPECT_EQ(
      texts(steam_install_path(machine.registry(), machine.environment())),
      (std::vector<std::string>{"c:\\program files (x86)\\steam", "D:\\Steam",
                                "C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"}));

  // Without these variables, no fallback folders are added.
  machine.environment().unset("ProgramFiles(x86)");
  machine.environment().unset("ProgramFiles");
  EXPECT_EQ(texts(steam_install_path(machine.registry(), machine.environment())),
            (std::vector<std::string>{"c:\\program files (x86)\\steam", "D:\\Steam"}));
}

TEST(SteamLibrariesTest, ListsEachExistingLibraryOnceAfterTheSteamFolder) {
  TempMachine temp;
  platform::Machine& machine = temp.machine();
  make_folder(machine, "D:\\SteamLibrary");
  make_folder(machine, "F:\\Lib");
  // The list repeats the Steam folder, names D:\SteamLibrary again in lower case with a trailing
  // separator, and names a missing E: folder. Only distinct existing folders remain, with the
  // Steam folder first.
  write_library_folders(machine, "C:\\Program Files (x86)\\Steam",
                        {"C:\\\\Program Files (x86)\\\\Steam", "D:\\\\SteamLibrary",
                         "d:\\\\steamlibrary\\\\", "E:\\\\Missing", "F:\\\\Lib"});

  EXPECT_EQ(
      texts(steam_libraries(machine.files(), win("C:\\Program Files (x86)\\Steam"))),
      (std::vector<std::string>{"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary", "F:\\Lib"}));
  // Without libraryfolders.vdf, or without the folder at all, the folder alone.
  EXPECT_EQ(texts(steam_libraries(machine.files(), win("D:\\SteamLibrary"))),
            (std::vector<std::string>{"D:\\SteamLibrary"}));
  EXPECT_EQ(texts(steam_libraries(machine.files(), win("Q:\\Nowhere"))),
            (std::vector<std::string>{"Q:\\Nowhere"}));
}

TEST(DetectSteamGameTest, TheFirstLibraryWithAnInstallFolderDecides) {
  TempMachine temp;
  platform::Machine& machine = temp.machine();
  make_folder(machine, "C:\\Steam");
  // D:\Lib has a manifest with no installdir, so it cannot decide; E:\Lib comes before F:\Lib, so
  // F:\Lib's manifest is never used.
  write_file(machine, "D:\\Lib\\steamapps\\appmanifest_227300.acf", "\"AppState\" { }");
  add_game_to_library(machine, "E:\\Lib", SupportedGame::ets2, "Euro Truck Simulator 2");
  add_game_to_library(machine, "F:\\Lib", SupportedGame::ets2, "Other");

  SteamGame found =
      detect_steam_game(machine.files(), SupportedGame::ets2,
                        {win("C:\\Steam"), win("D:\\Lib"), win("E:\\Lib"), win("F:\\Lib")});
  // Starting from the not-found record means only the fields that detection fills in need to be
  // listed.
  SteamGame expected = steam_game_not_found(SupportedGame::ets2);
  expected.installed = true;
  expected.library_path = "E:\\Lib";
  expected.install_path = "E:\\Lib\\steamapps\\common\\Euro Truck Simulator 2";
  expected.executable_path =
      "E:\\Lib\\steamapps\\common\\Euro Truck Simulator 2\\bin\\win_x64\\eurotrucks2.exe";
  expected.executable_found = true;
  expected.manifest_path = "E:\\Lib\\steamapps\\appmanifest_227300.acf";
  expected.build_id = "14938264";
  expected.state_flags = "4";
  expected.detected_by = "steam";
  EXPECT_EQ(found, expected);
  EXPECT_EQ(found.id, "ets2");
  EXPECT_EQ(found.app_id, "227300");
  EXPECT_EQ(found.rovendal_game_id, "eut2");

  // A stale manifest (its folder deleted) in an earlier library still decides.
  add_game_to_library(machine, "C:\\Steam", SupportedGame::ets2, "Gone", /*with_game=*/false);
  SteamGame stale =
      detect_steam_game(machine.files(), SupportedGame::ets2, {win("C:\\Steam"), win("E:\\Lib")});
  EXPECT_EQ(stale.library_path, "C:\\Steam");
  EXPECT_FALSE(stale.installed);
  EXPECT_FALSE(stale.executable_found);
  EXPECT_EQ(stale.detected_by, "steam");

  // No library names the game: the fixed texts only.
  EXPECT_EQ(detect_steam_game(machine.files(), SupportedGame::ats, {win("C:\\Steam")}),
            steam_game_not_found(SupportedGame::ats));
}

TEST(FindSteamGameTest, AStaleDecidingLibraryPassesOverTheWholeSteamFolder) {
  TempMachine temp;
  platform::Machine& machine = temp.machine();
  // First Steam folder: its own library has a stale manifest; a later library holds the game.
  add_game_to_library(machine, "C:\\Steam", SupportedGame::ets2, "Gone", /*with_game=*/false);
  add_game_to_library(machine, "D:\\Lib", SupportedGame::ets2, "Euro Truck Simulator 2");
  write_library_folders(machine, "C:\\Steam", {"D:\\\\Lib"});
  // Second Steam folder holds the game.
  add_game_to_library(machine, "G:\\Steam", SupportedGame::ets2, "ETS2");

  // X: is missing. C:\Steam decides through its own stale manifest, so its library D:\Lib is never
  // used, and c:/steam/ is the same folder again. G:\Steam supplies the game. Nothing holds a
  // manifest for app ids 270880 and 440.
  const std::vector<platform::WinPath> candidates = {win("X:\\Missing"), win("C:\\Steam"),
                                                     win("c:/steam/"), win("G:\\Steam")};
  EXPECT_EQ(find_steam_game(machine.files(), "227300", candidates),
            "G:\\Steam\\steamapps\\common\\ETS2");
  EXPECT_EQ(find_steam_game(machine.files(), "270880", candidates), std::nullopt);
  EXPECT_EQ(find_steam_game(machine.files(), "440", candidates), std::nullopt);
}

class GameInstallLocationTest : public ::testing::Test {
 protected:
  static constexpr std::string_view kNativeEntry =
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 227300";
  static constexpr std::string_view kWow64Entry =
      "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 227300";

  void SetUp() override {
    // Clearing these keeps the Program Files fallbacks from adding candidate folders the tests did
    // not create.
    machine().environment().unset("ProgramFiles(x86)");
    machine().environment().unset("ProgramFiles");
  }
  platform::Machine& machine() { return temp_.machine(); }

  TempMachine temp_;
};

TEST_F(GameInstallLocationTest, UninstallEntriesWithTheExecutableComeFirstExactlyAsStored) {
  make_folder(machine(), "D:\\Empty");
  make_game_folder(machine(), "E:\\Games\\ETS2", SupportedGame::ets2);
  add_game_to_library(machine(), "C:\\Steam", SupportedGame::ets2, "Euro Truck Simulator 2");
  set_text(machine(), Hive::current_user, "Software\\Valve\\Steam", "SteamPath", "C:/Steam");

  // The native entry has no executable: the 32-bit entry is answered, untrimmed.
  set_text(machine(), Hive::local_machine, kNativeEntry, "InstallLocation", "D:\\Empty");
  // The native entry points at an empty folder, so the WOW6432Node entry holding the executable
  // answers, returned as stored with its trailing backslash.
  set_text(machine(), Hive::local_machine, kWow64Entry, "InstallLocation", "E:\\Games\\ETS2\\");
  EXPECT_EQ(game_install_location(machine(), "227300"), "E:\\Games\\ETS2\\");

  // Neither entry holds the game: the Steam scan answers.
  set_text(machine(), Hive::local_machine, kWow64Entry, "InstallLocation", "");
  // With both entries useless, the answer comes from the Steam folder named by SteamPath, with
  // slashes normalized.
  EXPECT_EQ(game_install_location(machine(), "227300"),
            "C:\\Steam\\steamapps\\common\\Euro Truck Simulator 2");

  // No uninstall entry and no manifest exist for these ids, so there is no location.
  EXPECT_EQ(game_install_location(machine(), "270880"), std::nullopt);
  EXPECT_EQ(game_install_location(machine(), "123"), std::nullopt);
}

TEST_F(GameInstallLocationTest, AFolderFoundThroughSteamLosesTheExtendedLengthPrefix) {
  add_game_to_library(machine(), "C:\\Steam", SupportedGame::ats, "American Truck Simulator");
  set_text(machine(), Hive::current_user, "Software\\Valve\\Steam", "SteamPath",
           "\\\\?\\C:\\Steam");
  // The extended-length prefix on SteamPath does not appear in the returned folder.
  EXPECT_EQ(game_install_location(machine(), "270880"),
            "C:\\Steam\\steamapps\\common\\American Truck Simulator");
}

}  // namespace
}  // namespace rovendal::tracker
