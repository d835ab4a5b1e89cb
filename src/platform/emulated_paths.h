#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/win_path.h"

namespace rovendal::platform {

// Where the emulated machine keeps its drives: drive X: is the host folder `<root>/drive_x`,
// except Z:, which is the host's "/" so that any host file has a Windows path.
//
// Windows paths map to host paths component by component. Each component is looked up first as
// given and then ignoring letter case, as Windows does; the first component that does not exist
// (and every one after it) is used as given, so new entries get the name the caller chose. ".."
// is resolved against the path text, as Windows' path normalisation does, never above the drive.
// "\\?\C:\x" and "\\.\C:\x" are C:\x; a rooted path without a drive ("\x") is on C:. UNC paths
// and other device or volume paths are refused.
// An entry of the host as lstat saw it: `info` when `error` is 0, else the errno lstat gave.
struct HostEntryState {
  int error = 0;
  struct stat info {};
};

// A Windows path mapped to the host: the drive's folder and the names below it.
struct HostLocation {
  std::string drive_folder;
  std::vector<std::string> names;
  // The entry at path() itself (a link not followed) as the look-up saw it, so that the operation
  // asking does not examine it again; empty when the look-up never looked at that very entry (a
  // name found in a folder listing, the drive itself, a name below a missing folder).
  std::optional<HostEntryState> entry;

  std::string path() const;
};

class EmulatedPaths {
 public:
  // `root` must be an absolute host path without links (see open_emulated_machine).
  explicit EmulatedPaths(std::string root);

  const std::string& root() const { return root_; }
  // The host folder that stands for drive `letter` (any case): "<root>/drive_c", "/" for Z.
  std::string drive_folder(char letter) const;

  // The host path `path` names, letter case resolved against what exists.
  Result<std::string> to_host(const WinPath& path) const;
  Result<HostLocation> locate(const WinPath& path) const;
  // The Windows path of an absolute host path: "C:\x" under a drive folder, else "Z:\...".
  WinPath to_windows(std::string_view host_path) const;

 private:
  std::string root_;
};

}  // namespace rovendal::platform
