#pragma once

#include <optional>
#include <string>

#include "base/critical_sections.h"
#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "tracker/install/download_pipeline.h"
#include "tracker/install/installed_release.h"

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
struct InstallEnvironment {
  platform::Machine& machine;
  const NetworkConfig& config;
  CriticalSections* sections = nullptr;  // may be null (tools, tests)
  ProgressReporter progress;             // may be empty
  // When set, a failure is written to the error log under this label while the lock is still
  // held, and the answer is the text the log gives back.
  std::optional<std::string> log_label;
};

// Installs, repairs or replaces the tracker under the operation lock: resolves the release,
// downloads and verifies every file into this run's batch folder, refuses while a game or the
// tracker runs, snapshots the installed release when another version or branch replaces it,
// replaces all files at once and finalises (restoring the snapshot when that fails).
Result<InstalledMetadata> install_release(InstallEnvironment& environment,
                                          const InstallRequest& request);

}  // namespace rovendal::tracker
