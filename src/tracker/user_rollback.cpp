#include "tracker/user_rollback.h"

#include <optional>

#include "base/crash_point.h"
#include "services/error_log.h"
#include "tracker/change/change_recovery.h"
#include "tracker/install/change_guards.h"
#include "tracker/install/change_journal.h"
#include "tracker/rollback/rollback_restore.h"
#include "tracker/rollback/rollback_snapshot.h"

namespace rovendal::tracker {

namespace {

// The checks of the restore, made before the change is recorded, so that a recorded rollback is
// always one the user was allowed to make.
Result<RollbackSnapshot> restorable_snapshot(platform::Machine& machine,
                                             const NetworkConfig& config) {
  ROVENDAL_ASSIGN_OR_RETURN(std::optional<RollbackSnapshot> snapshot,
                            load_rollback_snapshot(machine, config));
  if (!snapshot)
    return Error("No rollback snapshot is available");
  const std::optional<InstalledMetadata> installed = read_installed_metadata(machine, config);
  if (!installed)
    return Error("Rovendal is not currently installed");
  if (!same_release(*installed, snapshot->replaced_version, snapshot->replaced_branch,
                    snapshot->replaced_build_id))
    return Error("Rollback snapshot does not match the installed release");
  return std::move(*snapshot);
}

// The change a crash cut off, as its record says (nothing when none was, or it cannot be read).
std::optional<PendingChange> cut_off_change(platform::Machine& machine) {
  auto pending = read_pending_change(machine);
  if (!pending.ok() || !*pending)
    return std::nullopt;
  return std::move(**pending);
}

InstalledMetadata release_of(const ManifestResponse& manifest) {
  return InstalledMetadata{manifest.version, manifest.branch, manifest.build_id};
}

// A cut-off release change guarded by a snapshot that the recovery undid (its staged files were
// gone, or it was a restore already): the release before it is back in place, which is what the
// user asked for. The release that was being installed is suppressed as a rolled-back one would be.
Result<std::optional<InstalledMetadata>> undone_by_recovery(platform::Machine& machine,
                                                            const NetworkConfig& config,
                                                            const PendingChange& change) {
  if (change.kind == PendingChange::Kind::rollback || !change.snapshot_folder)
    return std::optional<InstalledMetadata>();
  const ManifestResponse& abandoned = change.manifest;
  const std::optional<InstalledMetadata> installed = read_installed_metadata(machine, config);
  if (!installed ||
      same_release(*installed, abandoned.version, abandoned.branch, abandoned.build_id))
    return std::optional<InstalledMetadata>();
  ROVENDAL_TRY(suppress_release(machine.registry(), abandoned.version, abandoned.branch,
                                abandoned.build_id));
  return installed;
}

Result<InstalledMetadata> restore_recorded(platform::Machine& machine, const NetworkConfig& config,
                                           CriticalSections* sections) {
  const std::optional<PendingChange> cut_off = cut_off_change(machine);
  ROVENDAL_TRY(
      recover_interrupted_change(machine, config, sections, "Rollback stopped while running"));
  // A user rollback that a crash cut off is finished by the recovery (which uses up its snapshot):
  // the rollback asked for again is that very one.
  if (cut_off && cut_off->kind == PendingChange::Kind::rollback)
    return release_of(cut_off->manifest);
  auto restorable = restorable_snapshot(machine, config);
  if (!restorable.ok()) {
    if (cut_off) {
      ROVENDAL_ASSIGN_OR_RETURN(const std::optional<InstalledMetadata> undone,
                                undone_by_recovery(machine, config, *cut_off));
      if (undone)
        return *undone;
    }
    return std::move(restorable).error();
  }
  const RollbackSnapshot snapshot = std::move(restorable).value();
  std::optional<CriticalSections::Scope> scope;
  if (sections != nullptr)
    scope.emplace(sections->enter());
  PendingChange change;
  change.kind = PendingChange::Kind::rollback;
  change.manifest = snapshot.manifest;
  ROVENDAL_TRY(write_pending_change(machine, change));
  crash_point("rollback.after_record");
  bool files_changed = false;
  auto restored = apply_rollback(machine, config, RestoreOptions{true, true, &files_changed});
  if (!restored.ok()) {
    // Nothing was changed: there is nothing for the next run to finish.
    if (!files_changed)
      (void)remove_pending_change(machine);
    return restored;
  }
  ROVENDAL_TRY(remove_pending_change(machine));
  return restored;
}

}  // namespace

Result<InstalledMetadata> rollback_to_snapshot(platform::Machine& machine,
                                               const NetworkConfig& config,
                                               CriticalSections* sections) {
  ROVENDAL_ASSIGN_OR_RETURN(
      OperationLock lock,
      take_update_lock(machine, "Another Rovendal install or update is already running"));
  ROVENDAL_TRY(refuse_while_running(machine, "Rollback stopped while running"));
  auto restored = restore_recorded(machine, config, sections);
  if (!restored.ok())
    return Error(services::log_error(machine, "rollback Rovendal", restored.error()));
  return restored;
}

}  // namespace rovendal::tracker
