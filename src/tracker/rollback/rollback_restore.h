#pragma once

#include <optional>
#include <string_view>

#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "tracker/games/install_root_guard.h"
#include "tracker/install/installed_release.h"
#include "tracker/rollback/rollback_records.h"

namespace rovendal::tracker {

struct RestoreOptions {
  bool check_installed = false;   // refuse unless the snapshot's replaced release is installed
  bool suppress = false;          // record the replaced release as suppressed afterwards
  bool* files_changed = nullptr;  // when given, set once the backups are in place
  // When given, the game folders the backups are put back into must still be the pinned ones.
  const GameFolderPins* pins = nullptr;
};

// Restores the snapshot in `folder` as one all-or-nothing replacement, then writes its manifest
// and release as installed, suppresses the replaced release when asked, and removes `folder`.
// Every backup is checked against its recorded digest from the very bytes that are put back.
Result<InstalledMetadata> apply_rollback_from(platform::Machine& machine,
                                              const NetworkConfig& config,
                                              const platform::WinPath& folder,
                                              RestoreOptions options);

// apply_rollback_from on the current snapshot in "rollback".
Result<InstalledMetadata> apply_rollback(platform::Machine& machine, const NetworkConfig& config,
                                         RestoreOptions options);

// Records the release the user rolled back from, so that the background update skips it.
Result<void> suppress_release(platform::Registry& registry, std::string_view version,
                              std::string_view branch, const std::optional<std::string>& build_id);

// The snapshot the user can restore now: only while its replaced release is the installed one.
Result<std::optional<RollbackInfo>> get_rollback_info(platform::Machine& machine,
                                                      const NetworkConfig& config);

}  // namespace rovendal::tracker
