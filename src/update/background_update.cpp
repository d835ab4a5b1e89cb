/*
 * Runs one unattended update of the installed tracker. run_background_update takes the update lock
 * and a batch-folder scope; update_locked checks the auto-update setting, finishes any interrupted
 * change, reads the installed release and picks a target; install_latest downloads, snapshots
 * through plan_change and carries out the change. The running-programs check repeats between these
 * steps, and the batch folder is removed after update_locked returns, whatever it answered.
 */
#include "update/background_update.h"

#include <fmt/format.h>

#include "base/crash_point.h"
#include "base/http_client.h"
#include "files/remove_path.h"
#include "releases/release_resolution.h"
#include "services/error_log.h"
#include "services/installer_settings.h"
#include "services/toast.h"
#include "tracker/install/change_guards.h"
#include "tracker/install/change_recovery.h"
#include "tracker/install/change_steps.h"
#include "tracker/install/install_root_guard.h"
#include "tracker/install/installed_release_source.h"
#include "tracker/install/release_change.h"
#include "tracker/rollback/rollback_snapshot.h"
#include "update/background_game_locations.h"
#include "update/background_release_check.h"
#include "update/background_version_rules.h"

namespace rovendal::update {

namespace {

using platform::WinPath;
using tracker::InstalledMetadata;
using tracker::PendingChange;

// Only a toast: nothing is downloaded or changed, and the caller answers success.
void announce_major_update(platform::Machine& machine, const LatestRelease& latest) {
  services::show_toast_notification(
      machine, kMajorUpdateTitle,
      fmt::format("Rovendal v{} is available. Open Rovendal Manager to update.", latest.version));
}

void announce_update(platform::Machine& machine, const InstalledMetadata& installed,
                     const LatestRelease& latest, const ManifestResponse& manifest) {
  // The title compares with the installed version, while the text shows manifest.version, the
  // release that resolve_release answered for latest.version.
  const std::string_view title = is_feature_update(installed.version, latest.version)
                                     ? kUpdatedWithFeaturesTitle
                                     : kUpdatedTitle;
  services::show_toast_notification(
      machine, title, fmt::format("Rovendal has been updated to v{}", manifest.version));
}

Result<void> postpone_while_running(platform::Machine& machine) {
  // kUpdatePostponed is the message prefix; refuse_while_running supplies the names of what is
  // running.
  return tracker::refuse_while_running(machine, kUpdatePostponed);
}

// Snapshots the installed release into a stage folder beside the user's current snapshot and
// plans the removals; answers the change ready to be carried out.
Result<PendingChange> plan_change(platform::Machine& machine, const NetworkConfig& config,
                                  const HttpClient& client, const InstalledMetadata& installed,
                                  PendingChange change) {
  ROVENDAL_ASSIGN_OR_RETURN(const ManifestResponse previous,
                            tracker::resolve_installed_release(machine, client, config, installed));
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath stage,
                            tracker::create_rollback_snapshot(machine, config, installed, previous,
                                                              change.manifest, change.locations));
  crash_point("update.after_snapshot");
  // The stage path is recorded in the change, which carries it to carry_out_release_change and
  // drop_unused_snapshot.
  change.snapshot_folder = stage.text();
  auto removals = tracker::add_removals(previous, change.locations, change.replacements);
  // Nothing else knows the new stage folder yet, so it is deleted here; its removal result is
  // ignored and the planning error is answered.
  if (!removals.ok()) {
    (void)remove_path(machine.files(), stage);
    return std::move(removals).error();
  }
  return change;
}

// Installs `latest` over `installed`; the batch folder goes with `batch_folder`.
Result<void> install_latest(const BackgroundUpdateEnvironment& environment,
                            const HttpClient& client, const InstalledMetadata& installed,
                            const LatestRelease& latest, tracker::BatchFolderScope& batch_folder) {
  platform::Machine& machine = environment.machine;
  const NetworkConfig& config = environment.config;
  PendingChange change;
  change.background_update = true;
  ROVENDAL_ASSIGN_OR_RETURN(change.manifest, resolve_release(client, config, latest.version,
                                                             installed.branch, latest.build_id));
  // The tracker folder and the game folders are prepared and read before any check or download.
  ROVENDAL_TRY(tracker::prepare_tracker_folder(machine.files()));
  ROVENDAL_ASSIGN_OR_RETURN(change.locations, background_game_locations(machine));
  // Every folder the change works in inside a game folder must still be the one checked here.
  const tracker::GameFolderPins pinned(machine.files(), change.locations);
  // The first running check comes before anything is downloaded, so a running game costs no
  // download.
  ROVENDAL_TRY(postpone_while_running(machine));
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath batch, tracker::prepare_download_batch(machine));
  // The scope now holds the batch path, and run_background_update removes it after update_locked
  // returns, on success or failure.
  batch_folder.set(batch);
  ROVENDAL_ASSIGN_OR_RETURN(
      change.replacements, tracker::download_release_files(machine, config, client, change.manifest,
                                                           change.locations, batch, nullptr));
  crash_point("update.after_downloads");
  // A game started during the downloads stops the update before the snapshot...
  ROVENDAL_TRY(postpone_while_running(machine));
  // change is moved into plan_change and replaced by the version that carries the snapshot folder
  // and removals.
  ROVENDAL_ASSIGN_OR_RETURN(change,
                            plan_change(machine, config, client, installed, std::move(change)));
  // ...and one started while the snapshot was taken stops it before anything is replaced.
  auto carried = postpone_while_running(machine);
  // A postponement here skips carry_out_release_change but still drops the staged snapshot below;
  // `pinned` lets the change recheck the game folders read earlier.
  if (carried.ok())
    carried =
        tracker::carry_out_release_change(machine, config, environment.sections, change, &pinned);
  if (!carried.ok()) {
    // The staged snapshot guarded nothing; the user's earlier one stays as it was.
    tracker::drop_unused_snapshot(machine, change);
    return carried;
  }
  // Reached only after the change succeeded, so the toast never announces a failed update.
  announce_update(machine, installed, latest, change.manifest);
  return success();
}

Result<void> update_locked(const BackgroundUpdateEnvironment& environment,
                           tracker::BatchFolderScope& batch_folder) {
  platform::Machine& machine = environment.machine;
  const NetworkConfig& config = environment.config;
  // With automatic updates off the run ends before recovery or any network use.
  if (!services::read_installer_settings(machine.registry()).auto_update)
    return success();
  // A change that a crash cut off is finished first, so that what is read next is one release.
  ROVENDAL_TRY(
      tracker::recover_interrupted_change(machine, config, environment.sections, kUpdatePostponed));
  // Read after recovery, so the metadata describes the release left by any finished change.
  const std::optional<InstalledMetadata> installed =
      tracker::read_installed_metadata(machine, config);
  // Nothing installed means nothing to update, and that is success.
  if (!installed)
    return success();
  ROVENDAL_ASSIGN_OR_RETURN(const HttpClient client, HttpClient::build(config));
  ROVENDAL_ASSIGN_OR_RETURN(
      const BackgroundTarget target,
      choose_background_target(machine.registry(), client, config, *installed));
  // Only install falls through to install_latest; the other two actions end here with success.
  switch (target.action) {
    case BackgroundTarget::Action::stay:
      return success();
    case BackgroundTarget::Action::announce_major:
      announce_major_update(machine, target.latest);
      return success();
    case BackgroundTarget::Action::install:
      break;
  }
  return install_latest(environment, client, *installed, target.latest, batch_folder);
}

}  // namespace

Result<void> run_background_update(const BackgroundUpdateEnvironment& environment) {
  // A busy lock ends the run quietly with success; any other lock error is answered as is.
  auto lock = tracker::take_update_lock(environment.machine, "The operation lock is held");
  if (!lock.ok()) {
    if (lock.error().kind() == ErrorKind::lock_busy)
      return success();
    return std::move(lock).error();
  }
  // The scope is created after the lock is taken, so the batch folder is handled only while the
  // lock is held.
  tracker::BatchFolderScope batch_folder(environment.machine.files());
  auto updated = update_locked(environment, batch_folder);
  // Removed before returning, while `lock` is still in scope.
  batch_folder.remove();
  return updated;
}

void background_update_task(const BackgroundUpdateEnvironment& environment) {
  Result<void> outcome = run_background_update(environment);
  // Only failures are logged, postponements included; the log's own answer is discarded.
  if (!outcome.ok())
    (void)services::log_error(environment.machine, kBackgroundUpdateLabel, outcome.error());
}

}  // namespace rovendal::update
