/*
 * Guards the parent folders used by install and uninstall file operations. GameFolderPins is built
 * once with the validated game plugin folders and records each one's compare key and whether it
 * was itself a reparse point. Its check later walks from a folder back up to the pinned folder and
 * fails if anything on the way has changed. guard_install_root runs that check when pins are
 * given, then requires folders under the tracker folder to have no reparse points.
 */
#include "tracker/games/install_root_guard.h"

#include <algorithm>

#include "base/utf8.h"
#include "files/path_rules.h"
#include "files/reparse_guard.h"
#include "releases/install_location_rules.h"

namespace rovendal::tracker {

namespace {

// True when the path with compare key `key` is the one with `outer` or lies below it.
bool key_is_within(const std::string& key, const std::string& outer) {
  // Example: with outer "c:\games", the key "c:\games\bin" is within but "c:\gamesx" is not,
  // because the next character must be '\'. An outer key already ending in '\', such as "c:\",
  // admits any longer key with that prefix.
  if (key == outer)
    return true;
  if (key.size() <= outer.size() || key.compare(0, outer.size(), outer) != 0)
    return false;
  return outer.ends_with('\\') || key[outer.size()] == '\\';
}

Error changed_error(const platform::WinPath& folder) {
  return Error("Game folder changed since it was checked: " +
               display_path(utf8_lossy(folder.text())));
}

}  // namespace

GameFolderPins::GameFolderPins(platform::FileSystem& files,
                               const std::vector<GameLocation>& locations)
    : files_(files) {
  for (const GameLocation& location : locations) {
    // Links are not followed, so the flag describes the folder itself. When reading metadata
    // fails, the pin records false.
    auto metadata = files.metadata(location.path, false);
    pins_.push_back({location.path, path_compare_key(location.path.text()),
                     metadata.ok() && metadata->is_reparse_point});
  }
}

Result<void> GameFolderPins::check(const platform::WinPath& folder) const {
  const std::string key = path_compare_key(folder.text());
  for (const Pin& pin : pins_) {
    // A folder inside several pinned folders must pass the check for each of them.
    if (!key_is_within(key, pin.key))
      continue;
    // The folders from the game folder down to `folder`, the game folder first.
    std::vector<platform::WinPath> chain;
    // Walks parent by parent until the pinned key is reached. If the parents run out first, the
    // chain's front is not the pin and the check fails.
    for (std::optional<platform::WinPath> step = folder; step;) {
      chain.push_back(*step);
      if (path_compare_key(step->text()) == pin.key)
        break;
      step = step->parent();
    }
    std::reverse(chain.begin(), chain.end());
    if (chain.empty() || path_compare_key(chain.front().text()) != pin.key)
      return changed_error(folder);

    std::optional<platform::WinPath> deepest;
    // Index 0 is the game folder. The walk stops at the first missing folder, because everything
    // below it is treated as not yet created.
    for (std::size_t index = 0; index < chain.size(); ++index) {
      auto metadata = files_.metadata(chain[index], false);
      if (!metadata.ok()) {
        // Only what the transaction is about to create may be missing, never the game folder.
        if (index == 0)
          return changed_error(folder);
        break;
      }
      // Only the game folder may be a reparse point, and only if it already was when pinned.
      const bool allowed = index == 0 && pin.was_reparse_point;
      if (metadata->is_reparse_point && !allowed)
        return changed_error(folder);
      deepest = chain[index];
    }
    // deepest is always set here, because index 0 either succeeds or returns. Resolving the
    // deepest existing folder must give back its own key, which catches links anywhere above it.
    auto canonical = files_.canonicalize(*deepest);
    if (!canonical.ok() || path_compare_key(canonical->text()) != path_compare_key(deepest->text()))
      return changed_error(folder);
  }
  return success();
}

Result<void> guard_install_root(platform::FileSystem& files, const platform::WinPath& folder,
                                const GameFolderPins* pins) {
  if (pins != nullptr)
    ROVENDAL_TRY(pins->check(folder));
  // The same prefix test as key_is_within, without the special case of a trailing '\'.
  const std::string root_key = path_compare_key(kTrackerFolder);
  const std::string key = path_compare_key(folder.text());
  const bool inside = key == root_key || (key.size() > root_key.size() &&
                                          key.compare(0, root_key.size(), root_key) == 0 &&
                                          key[root_key.size()] == '\\');
  if (!inside)
    return success();
  return ensure_no_reparse_points(files, folder);
}

}  // namespace rovendal::tracker
