/*
 * Validates a game folder and derives its canonical plugin folder "bin\win_x64". It also supplies
 * the whole-component containment test that this check ends with. Canonicalization happens twice,
 * once for the game folder and once for the plugin folder, so a link below the game folder that
 * leads elsewhere shows up when the two are compared.
 */
#include "tracker/games/game_plugin_dir.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "files/entry_checks.h"

namespace rovendal::tracker {

// Prefix and rootedness must agree first, so a relative path never counts as inside a rooted one.
// Components then compare exactly, without case folding, and whole: "C:\Games2" is not within
// "C:\Games".
bool path_is_within(const platform::WinPath& inner, const platform::WinPath& outer) {
  if (inner.prefix() != outer.prefix() || inner.has_root() != outer.has_root())
    return false;
  const std::vector<std::string> inner_parts = inner.components();
  const std::vector<std::string> outer_parts = outer.components();
  if (outer_parts.size() > inner_parts.size())
    return false;
  return std::equal(outer_parts.begin(), outer_parts.end(), inner_parts.begin());
}

Result<platform::WinPath> game_plugin_dir(platform::FileSystem& files, std::string_view game_folder,
                                          std::string_view executable,
                                          std::string_view display_name) {
  // The system's error is replaced by a message naming the folder as passed, not the canonical
  // one.
  Result<platform::WinPath> canonical_folder =
      files.canonicalize(platform::WinPath(std::string(game_folder)));
  if (!canonical_folder.ok()) {
    return Error(fmt::format("{} path does not exist: {}", display_name, utf8_lossy(game_folder)));
  }
  if (!is_directory(files, *canonical_folder)) {
    return Error(fmt::format("{} path is not a directory", display_name));
  }

  const platform::WinPath plugin_dir = canonical_folder->join("bin").join("win_x64");
  const platform::WinPath executable_path = plugin_dir.join(executable);
  if (!is_regular_file(files, executable_path)) {
    return Error(
        fmt::format("{} was not found at {}", display_name, utf8_lossy(executable_path.text())));
  }

  // This canonicalization resolves any link on the way to "bin\win_x64"; the containment test that
  // follows rejects a result outside the canonical game folder.
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath canonical_plugin_dir, files.canonicalize(plugin_dir));
  if (!path_is_within(canonical_plugin_dir, *canonical_folder)) {
    return Error(fmt::format("{} plugin path resolves outside the game directory", display_name));
  }
  return canonical_plugin_dir;
}

}  // namespace rovendal::tracker
