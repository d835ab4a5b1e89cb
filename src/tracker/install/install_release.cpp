#include "tracker/install/install_release.h"

#include "base/crash_point.h"
#include "base/http_client.h"
#include "files/operation_lock.h"
#include "files/remove_path.h"
#include "releases/release_resolution.h"
#include "services/error_log.h"
#include "tracker/games/game_locations.h"
#include "tracker/games/installed_locations.h"
#include "tracker/install/change_guards.h"
#include "tracker/install/change_recovery.h"
#include "tracker/install/change_steps.h"
#include "tracker/install/install_root_guard.h"
#include "tracker/install/installed_release_source.h"
#include "tracker/install/release_change.h"
#include "tracker/rollback/rollback_snapshot.h"

namespace rovendal::tracker {

namespace {

using platform::WinPath;

// The failure as the caller answers it: logged under the environment's label when it has one,
// while the lock is still held.
Error answer_failure(InstallEnvironment& environment, const Error& error) {
  if (!environment.log_label)
    return error;
  return Error(services::log_error(environment.machine, *environment.log_label, error));
}

constexpr std::string_view kStoppedWhileRunning = "Installation stopped while running";

bool needs_snapshot(const std::optional<InstalledMetadata>& installed,
                    const ManifestResponse& manifest) {
  return installed &&
         (installed->version != manifest.version || installed->branch != manifest.branch);
}

Result<InstalledMetadata> install_locked(InstallEnvironment& environment,
                                         const InstallRequest& request,
                                         BatchFolderScope& batch_folder) {
  platform::Machine& machine = environment.machine;
  const NetworkConfig& config = environment.config;
  ROVENDAL_TRY(
      recover_interrupted_change(machine, config, environment.sections, kStoppedWhileRunning));
  ROVENDAL_TRY(prepare_tracker_folder(machine.files()));
  ROVENDAL_ASSIGN_OR_RETURN(const HttpClient client, HttpClient::build(config));
  const std::optional<InstalledMetadata> installed = read_installed_metadata(machine, config);
  ROVENDAL_ASSIGN_OR_RETURN(
      ManifestResponse manifest,
      resolve_release(client, config, request.version, request.branch, request.build_id));
  ROVENDAL_ASSIGN_OR_RETURN(
      const std::vector<GameLocation> chosen,
      selected_game_locations(machine.files(), request.ets2_path, request.ats_path));
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<GameLocation> saved, read_installed_locations(machine));
  ROVENDAL_ASSIGN_OR_RETURN(const std::vector<GameLocation> locations,
                            merge_game_locations(std::move(saved), chosen));
  // The game folders are used long after they were checked: every folder the change works in
  // inside one of them must still be the very folder checked here.
  const GameFolderPins pinned(machine.files(), locations);
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath batch, prepare_download_batch(machine));
  batch_folder.set(batch);
  const ProgressReporter* progress = environment.progress ? &environment.progress : nullptr;
  ROVENDAL_ASSIGN_OR_RETURN(
      std::vector<PendingReplacement> replacements,
      download_release_files(machine, config, client, manifest, locations, batch, progress));
  crash_point("install.after_downloads");
  ROVENDAL_TRY(refuse_while_running(machine, kStoppedWhileRunning));

  PendingChange change;
  change.manifest = manifest;
  change.locations = locations;
  change.ets2_folder = request.ets2_path;
  change.ats_folder = request.ats_path;
  if (needs_snapshot(installed, manifest)) {
    ROVENDAL_ASSIGN_OR_RETURN(const ManifestResponse previous,
                              resolve_installed_release(machine, client, config, *installed));
    ROVENDAL_ASSIGN_OR_RETURN(
        const WinPath stage,
        create_rollback_snapshot(machine, config, *installed, previous, manifest, locations));
    crash_point("install.after_snapshot");
    change.snapshot_folder = stage.text();
    auto removals = add_removals(previous, locations, replacements);
    if (!removals.ok()) {
      (void)remove_path(machine.files(), stage);
      return std::move(removals).error();
    }
  }
  change.replacements = std::move(replacements);
  // Asked again right before anything is replaced: the snapshot may have taken a while.
  auto still_idle = refuse_while_running(machine, kStoppedWhileRunning);
  auto carried = still_idle.ok() ? carry_out_release_change(machine, config, environment.sections,
                                                            change, &pinned)
                                 : still_idle;
  if (!carried.ok()) {
    // A snapshot that guarded nothing is dropped; the earlier one stays the user's snapshot.
    drop_unused_snapshot(machine, change);
    return std::move(carried).error();
  }
  return InstalledMetadata{manifest.version, manifest.branch, manifest.build_id};
}

}  // namespace

Result<InstalledMetadata> install_release(InstallEnvironment& environment,
                                          const InstallRequest& request) {
  auto lock = take_update_lock(environment.machine,
                               "Another Rovendal install or update is already running");
  if (!lock.ok())
    return answer_failure(environment, lock.error());
  BatchFolderScope batch_folder(environment.machine.files());
  auto installed = install_locked(environment, request, batch_folder);
  batch_folder.remove();
  if (!installed.ok())
    return answer_failure(environment, installed.error());
  return installed;
}

}  // namespace rovendal::tracker
