/*
 * Builds the path of a game's executable under the game folder and tells whether it is a regular
 * file.
 */
#include "tracker/games/game_folder.h"

#include "files/entry_checks.h"

namespace rovendal::tracker {

namespace {

platform::WinPath executable_in(const platform::WinPath& folder, std::string_view executable) {
  // For folder `C:\G` this gives `C:\G\bin\win_x64\<executable>`.
  return folder.join("bin").join("win_x64").join(executable);
}

}  // namespace

platform::WinPath game_executable_path(SupportedGame game, const platform::WinPath& folder) {
  return executable_in(folder, game_facts(game).executable);
}

bool has_game_executable(platform::FileSystem& files, const platform::WinPath& folder,
                         std::string_view executable) {
  return is_regular_file(files, executable_in(folder, executable));
}

}  // namespace rovendal::tracker
