#pragma once

#include <optional>
#include <vector>

#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "releases/manifest_records.h"
#include "tracker/games/game_location.h"
#include "tracker/install/installed_release.h"
#include "tracker/rollback/rollback_records.h"

namespace rovendal::tracker {

// Copies every installed file that replacing `previous` by `next` under `locations` will
// overwrite or remove, with the previous manifest and identity, into a new stage folder
// ".rollback-stage-{pid}" of the state folder, and answers that folder. The current snapshot in
// "rollback" is left as it is: promote_rollback_snapshot replaces it once the change it guards has
// succeeded, so a failed change never costs the user the snapshot taken before it.
Result<platform::WinPath> create_rollback_snapshot(platform::Machine& machine,
                                                   const NetworkConfig& config,
                                                   const InstalledMetadata& installed,
                                                   const ManifestResponse& previous,
                                                   const ManifestResponse& next,
                                                   const std::vector<GameLocation>& locations);

// Makes a staged snapshot the current one in "rollback", moving the former one aside first and
// back again when the move fails.
Result<void> promote_rollback_snapshot(platform::Machine& machine,
                                       const platform::WinPath& stage_folder);

// The snapshot in `folder` ("rollback" or a stage folder), fully checked; nothing when the folder
// holds no "rollback.json".
Result<std::optional<RollbackSnapshot>> load_rollback_snapshot_in(platform::Machine& machine,
                                                                  const NetworkConfig& config,
                                                                  const platform::WinPath& folder);

// The current snapshot in "rollback", or nothing.
Result<std::optional<RollbackSnapshot>> load_rollback_snapshot(platform::Machine& machine,
                                                               const NetworkConfig& config);

// The folder "rollback" of the state folder.
Result<platform::WinPath> rollback_folder(platform::Machine& machine);

// ".rollback-stage-{pid}" and ".rollback-previous-{pid}" for the running process.
std::string rollback_stage_name(std::uint32_t process_id);
std::string rollback_previous_name(std::uint32_t process_id);

}  // namespace rovendal::tracker
