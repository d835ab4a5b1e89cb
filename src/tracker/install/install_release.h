#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "tracker/install/installed_release.h"
#include "tracker/release_change_operation.h"

namespace rovendal::tracker {

// What the page asks to install.
struct InstallRequest {
  std::string version;
  std::string branch;
  std::optional<std::string> build_id;
  std::optional<std::string> ets2_path;
  std::optional<std::string> ats_path;
};

// What an install works with besides the request.
using InstallEnvironment = ReleaseChangeEnvironment;

// Installs, repairs or replaces the tracker under the operation lock: resolves the release,
// downloads and verifies every file into this run's batch folder, refuses while a game or the
// tracker runs, snapshots the installed release when another version or branch replaces it,
// replaces all files at once and finalises (restoring the snapshot when that fails).
Result<InstalledMetadata> install_release(InstallEnvironment& environment,
                                          const InstallRequest& request);

}  // namespace rovendal::tracker
