/*
 * Turns recorded game plugin folders back into game folder texts, assigned to each game by its
 * name.
 */
#include "tracker/games/saved_game_roots.h"

#include "base/utf8.h"
#include "files/path_rules.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

namespace {

// Goes up two levels, e.g. "D:\G\bin\win_x64" gives "D:\G". A path with fewer than two parents is
// malformed.
Result<std::string> game_root_text(const platform::WinPath& plugin_dir) {
  std::optional<platform::WinPath> bin = plugin_dir.parent();
  std::optional<platform::WinPath> game_folder = bin ? bin->parent() : std::nullopt;
  if (!game_folder)
    return Error("Game plugin directory is malformed");
  if (!is_valid_utf8(game_folder->text())) {
    return not_unicode_error("Saved game location", utf8_lossy(game_folder->text()));
  }
  return display_path(game_folder->text());
}

}  // namespace

Result<SavedGameRoots> saved_game_roots(const std::vector<GameLocation>& locations) {
  SavedGameRoots roots;
  // A later location for the same game replaces an earlier one. An unknown game name fails the
  // whole result.
  for (const GameLocation& location : locations) {
    ROVENDAL_ASSIGN_OR_RETURN(std::string root, game_root_text(location.path));
    if (location.game == game_facts(SupportedGame::ets2).name) {
      roots.ets2 = std::move(root);
    } else if (location.game == game_facts(SupportedGame::ats).name) {
      roots.ats = std::move(root);
    } else {
      return Error("Unsupported saved game location");
    }
  }
  return roots;
}

}  // namespace rovendal::tracker
