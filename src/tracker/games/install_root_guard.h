#pragma once

#include <vector>

#include "base/result.h"
#include "platform/file_system.h"
#include "platform/win_path.h"
#include "tracker/games/game_location.h"

namespace rovendal::tracker {

// The game plugin folders of one install or uninstall as they were when validated: each folder's
// canonical path, and whether the folder itself was a reparse point then. guard_install_root given
// an instance also checks every folder inside one of these game folders (see `check`). Instances
// must not outlive the file system they were made with.
class GameFolderPins {
 public:
  GameFolderPins(platform::FileSystem& files, const std::vector<GameLocation>& locations);
  GameFolderPins(const GameFolderPins&) = delete;
  GameFolderPins& operator=(const GameFolderPins&) = delete;

  // Folders outside every recorded game folder pass. A folder inside one fails with
  // "Game folder changed since it was checked: {folder}" when the game folder no longer resolves
  // to its recorded canonical path (a folder on the way was swapped for a link), when the game
  // folder or any existing folder between it and `folder` is now a reparse point that the game
  // folder was not at validation, or when the game folder is gone. A part of `folder` that does
  // not exist yet is fine: whoever creates it asks again afterwards.
  Result<void> check(const platform::WinPath& folder) const;

 private:
  struct Pin {
    platform::WinPath canonical;
    std::string key;  // path_compare_key of `canonical`
    bool was_reparse_point = false;
  };

  platform::FileSystem& files_;
  std::vector<Pin> pins_;
};

// The parent-folder check of every file transaction of the installation: a folder inside the
// tracker folder "C:\Rovendal" must not be reached through a reparse point; when `pins` is given
// (made with `files`), every folder must pass its `check`, which holds each folder inside one of
// its game folders to the state recorded; other folders (unpinned game folders, the state folder)
// pass unchecked.
Result<void> guard_install_root(platform::FileSystem& files, const platform::WinPath& folder,
                                const GameFolderPins* pins = nullptr);

}  // namespace rovendal::tracker
