/*
 * Maps a destination stored in a rollback snapshot to the path it may be restored to. The file
 * name is checked first. A parent that resolve_fixed_install_location accepts must resolve back to
 * exactly the stored text. Any other parent must be a game's plugin folder, recognised by a
 * supported executable in its canonical form and derived again through game_plugin_dir from the
 * folder two levels up.
 */
#include "tracker/rollback/rollback_destination.h"

#include "base/utf8.h"
#include "files/entry_checks.h"
#include "files/path_rules.h"
#include "releases/install_location_rules.h"
#include "tracker/games/game_plugin_dir.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

namespace {

Result<platform::WinPath> validate_game_destination(platform::FileSystem& files,
                                                    const platform::WinPath& parent,
                                                    const std::string& name) {
  ROVENDAL_ASSIGN_OR_RETURN(const platform::WinPath canonical, files.canonicalize(parent));
  std::optional<SupportedGame> game;
  // The first supported game whose executable is a regular file in the canonical folder is chosen;
  // later matches are ignored.
  for (SupportedGame candidate : kSupportedGames) {
    if (!game && is_regular_file(files, canonical.join(game_facts(candidate).executable)))
      game = candidate;
  }
  if (!game)
    return Error("Rollback destination is not a supported game plugin directory");
  // The game folder is the one the destination names, not the one its folder leads to now: a
  // "bin" or "win_x64" swapped for a link to another game's folder is refused by game_plugin_dir,
  // as install and uninstall refuse it, instead of being followed.
  const std::optional<platform::WinPath> bin = parent.parent();
  const std::optional<platform::WinPath> game_folder = bin ? bin->parent() : std::nullopt;
  if (!game_folder || game_folder->text().empty())
    return Error("Rollback game path is malformed");
  const GameFacts& facts = game_facts(*game);
  ROVENDAL_ASSIGN_OR_RETURN(
      const platform::WinPath plugin_dir,
      game_plugin_dir(files, game_folder->text(), facts.executable, facts.name));
  // The derived plugin folder must equal the canonical parent under path_compare_key, so a parent
  // that canonicalizes somewhere else is refused.
  if (path_compare_key(plugin_dir.text()) != path_compare_key(canonical.text()))
    return Error("Rollback game path did not validate");
  // The returned path is built on the derived plugin folder, not on the stored parent text.
  return plugin_dir.join(name);
}

}  // namespace

Result<platform::WinPath> validate_rollback_destination(platform::FileSystem& files,
                                                        std::string_view destination) {
  const platform::WinPath path{std::string(destination)};
  const std::optional<std::string> name = path.file_name();
  if (!name || !is_valid_utf8(*name))
    return Error("Rollback destination has no valid filename");
  ROVENDAL_TRY(validate_windows_path_component(*name));
  ROVENDAL_TRY(validate_manifest_filename(*name));
  const std::optional<platform::WinPath> parent = path.parent();
  if (!parent || parent->text().empty())
    return Error("Rollback destination has no parent directory");
  auto fixed = resolve_fixed_install_location(parent->text());
  if (fixed.ok()) {
    platform::WinPath resolved = platform::WinPath(*fixed).join(*name);
    // The destination is accepted only when it already reads the same as the resolved path under
    // path_compare_key.
    if (path_compare_key(resolved.text()) != path_compare_key(destination))
      return Error("Rollback destination contains an unsafe Rovendal path");
    return resolved;
  }
  // When the parent is not a fixed location, the error from resolve_fixed_install_location is
  // dropped and the game folder rules decide.
  return validate_game_destination(files, *parent, *name);
}

}  // namespace rovendal::tracker
