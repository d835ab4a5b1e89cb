#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/win_path.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

// What the Steam scan knows of one game. The diagnostic report writes these fields under their
// Steam-style names (Id, Name, AppId, ...), in this order. Paths are text with anything that is
// not valid Unicode replaced by U+FFFD.
struct SteamGame {
  std::string id;
  std::string name;
  std::string app_id;
  std::string executable_name;
  std::string rovendal_game_id;
  bool installed = false;  // install_path is a folder (links followed)
  std::optional<std::string> library_path;
  std::optional<std::string> install_path;  // library\steamapps\common\<installdir>
  std::optional<std::string> executable_path;
  bool executable_found = false;             // executable_path is a regular file (links followed)
  std::optional<std::string> manifest_path;  // library\steamapps\appmanifest_<app id>.acf
  std::optional<std::string> build_id;
  std::optional<std::string> state_flags;
  std::optional<std::string> detected_by;  // "steam" when the scan found the game

  bool operator==(const SteamGame&) const = default;
};

// The record of a game the scan did not find: its fixed texts only.
SteamGame steam_game_not_found(SupportedGame game);

// The Steam folder itself (as passed, existing or not), then every existing library folder that
// its "steamapps\libraryfolders.vdf" names, each folder once by `normalize_path_key`.
std::vector<platform::WinPath> steam_libraries(platform::FileSystem& files,
                                               const platform::WinPath& steam_folder);

// The first library whose "appmanifest_<app id>.acf" names an install folder decides, even when
// that folder is missing; no library deciding gives the not-found record.
SteamGame detect_steam_game(platform::FileSystem& files, SupportedGame game,
                            const std::vector<platform::WinPath>& libraries);

}  // namespace rovendal::tracker
