#include "tracker/release_change_operation.h"

#include "base/crash_point.h"
#include "files/remove_path.h"
#include "services/error_log.h"
#include "services/installer_settings.h"
#include "tracker/change/change_recovery.h"
#include "tracker/change/change_steps.h"
#include "tracker/change/release_change.h"
#include "tracker/games/install_root_guard.h"
#include "tracker/install/change_guards.h"
#include "tracker/install/installed_release_source.h"
#include "tracker/rollback/rollback_snapshot.h"

namespace rovendal::tracker {

namespace {

using platform::WinPath;

// A run that ended quietly: a success that changed nothing.
constexpr std::optional<InstalledMetadata> kStoppedQuietly = std::nullopt;

// The failure as the caller answers it: logged under the environment's label when it has one,
// while the lock is still held.
Error answer_failure(ReleaseChangeEnvironment& environment, const Error& error) {
  if (!environment.log_label)
    return error;
  return Error(services::log_error(environment.machine, *environment.log_label, error));
}

bool takes_snapshot(const ReleaseChangePolicy& policy,
                    const std::optional<InstalledMetadata>& installed,
                    const ManifestResponse& manifest) {
  if (!installed)
    return false;
  return policy.snapshot == ReleaseSnapshotRule::always || installed->version != manifest.version ||
         installed->branch != manifest.branch;
}

// Snapshots the installed release into a stage folder beside the user's current snapshot and adds
// the removals of what the new release no longer writes.
Result<void> stage_snapshot(platform::Machine& machine, const NetworkConfig& config,
                            const HttpClient& client, const ReleaseChangePolicy& policy,
                            const InstalledMetadata& installed, PendingChange& change) {
  ROVENDAL_ASSIGN_OR_RETURN(const ManifestResponse previous,
                            resolve_installed_release(machine, client, config, installed));
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath stage,
                            create_rollback_snapshot(machine, config, installed, previous,
                                                     change.manifest, change.locations));
  crash_point(policy.after_snapshot_crash_point);
  change.snapshot_folder = stage.text();
  auto removals = add_removals(previous, change.locations, change.replacements);
  if (!removals.ok()) {
    (void)remove_path(machine.files(), stage);
    return std::move(removals).error();
  }
  return success();
}

// The change itself, once the release and the game folders are chosen.
class ReleaseChanger {
 public:
  ReleaseChanger(ReleaseChangeEnvironment& environment, const ReleaseChangePolicy& policy,
                 const HttpClient& client, BatchFolderScope& batch_folder)
      : environment_(environment),
        machine_(environment.machine),
        policy_(policy),
        client_(client),
        batch_folder_(batch_folder) {}

  Result<void> change(const std::optional<InstalledMetadata>& installed,
                      const ManifestResponse& manifest, const ReleaseChangeFolders& folders) {
    // The game folders are used long after they were checked: every folder the change works in
    // inside one of them must still be the very folder checked here.
    const GameFolderPins pinned(machine_.files(), folders.locations);
    if (policy_.refuse_before_downloads)
      ROVENDAL_TRY(refuse_while_running());
    ROVENDAL_ASSIGN_OR_RETURN(PendingChange change, download(manifest, folders));
    // A game started during the downloads stops the change before the snapshot...
    ROVENDAL_TRY(refuse_while_running());
    if (takes_snapshot(policy_, installed, manifest))
      ROVENDAL_TRY(
          stage_snapshot(machine_, environment_.config, client_, policy_, *installed, change));
    // ...and one started while the snapshot was taken stops it before anything is replaced.
    auto carried = refuse_while_running();
    if (carried.ok())
      carried = carry_out_release_change(machine_, environment_.config, environment_.sections,
                                         change, &pinned);
    if (!carried.ok()) {
      // A snapshot that guarded nothing is dropped; the earlier one stays the user's snapshot.
      drop_unused_snapshot(machine_, change);
      return carried;
    }
    return success();
  }

 private:
  Result<void> refuse_while_running() {
    return tracker::refuse_while_running(machine_, policy_.running_refusal);
  }

  // Every file of `manifest` downloaded and verified into the batch folder, planned as the change.
  Result<PendingChange> download(const ManifestResponse& manifest,
                                 const ReleaseChangeFolders& folders) {
    ROVENDAL_ASSIGN_OR_RETURN(const WinPath batch, prepare_download_batch(machine_));
    batch_folder_.set(batch);
    const ProgressReporter* progress = environment_.progress ? &environment_.progress : nullptr;
    PendingChange change;
    change.background_update = policy_.finalization == ReleaseChangeFinalization::update;
    change.manifest = manifest;
    change.locations = folders.locations;
    change.ets2_folder = folders.ets2_folder;
    change.ats_folder = folders.ats_folder;
    ROVENDAL_ASSIGN_OR_RETURN(change.replacements,
                              download_release_files(machine_, environment_.config, client_,
                                                     manifest, folders.locations, batch, progress));
    crash_point(policy_.after_downloads_crash_point);
    return change;
  }

  ReleaseChangeEnvironment& environment_;
  platform::Machine& machine_;
  const ReleaseChangePolicy& policy_;
  const HttpClient& client_;
  BatchFolderScope& batch_folder_;
};

Result<void> prepare_tracker_folder_at(TrackerFolderStep step, const ReleaseChangePolicy& policy,
                                       platform::Machine& machine) {
  if (policy.tracker_folder != step)
    return success();
  return prepare_tracker_folder(machine.files());
}

Result<std::optional<InstalledMetadata>> change_locked(ReleaseChangeEnvironment& environment,
                                                       const ReleaseChangePolicy& policy,
                                                       ReleaseChangeRequest& request,
                                                       BatchFolderScope& batch_folder) {
  platform::Machine& machine = environment.machine;
  const NetworkConfig& config = environment.config;
  if (policy.only_with_automatic_updates &&
      !services::read_installer_settings(machine.registry()).auto_update)
    return kStoppedQuietly;
  // A change that a crash cut off is finished first, so that what is read next is one release.
  ROVENDAL_TRY(
      recover_interrupted_change(machine, config, environment.sections, policy.running_refusal));
  ROVENDAL_TRY(
      prepare_tracker_folder_at(TrackerFolderStep::before_choosing_release, policy, machine));
  const std::optional<InstalledMetadata> installed = read_installed_metadata(machine, config);
  if (!installed && policy.only_over_installed_release)
    return kStoppedQuietly;
  ROVENDAL_ASSIGN_OR_RETURN(const HttpClient client, HttpClient::build(config));
  ROVENDAL_ASSIGN_OR_RETURN(const std::optional<ManifestResponse> manifest,
                            request.choose_release(client, installed));
  if (!manifest)
    return kStoppedQuietly;
  ROVENDAL_TRY(
      prepare_tracker_folder_at(TrackerFolderStep::after_choosing_release, policy, machine));
  ROVENDAL_ASSIGN_OR_RETURN(const ReleaseChangeFolders folders, request.choose_game_folders());
  ReleaseChanger changer(environment, policy, client, batch_folder);
  ROVENDAL_TRY(changer.change(installed, *manifest, folders));
  request.changed(*manifest);
  return InstalledMetadata{manifest->version, manifest->branch, manifest->build_id};
}

}  // namespace

Result<std::optional<InstalledMetadata>> run_release_change(ReleaseChangeEnvironment& environment,
                                                            const ReleaseChangePolicy& policy,
                                                            ReleaseChangeRequest& request) {
  auto lock = take_update_lock(environment.machine, policy.lock_busy_message);
  if (!lock.ok()) {
    if (policy.stop_quietly_when_lock_busy && lock.error().kind() == ErrorKind::lock_busy)
      return kStoppedQuietly;
    return answer_failure(environment, lock.error());
  }
  BatchFolderScope batch_folder(environment.machine.files());
  auto changed = change_locked(environment, policy, request, batch_folder);
  batch_folder.remove();
  if (!changed.ok())
    return answer_failure(environment, changed.error());
  return changed;
}

}  // namespace rovendal::tracker
