#include "tracker/rollback/user_rollback.h"

#include <optional>

#include "base/crash_point.h"
#include "services/error_log.h"
#include "tracker/install/change_guards.h"
#include "tracker/install/change_journal.h"
#include "tracker/install/change_recovery.h"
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

// A user rollback that a crash cut off, as its record says: the recovery finishes it (and uses up
// its snapshot), so the rollback asked for again is that very one.
std::optional<InstalledMetadata> cut_off_rollback(platform::Machine& machine) {
  auto pending = read_pending_change(machine);
  if (!pending.ok() || !*pending || (*pending)->kind != PendingChange::Kind::rollback)
    return std::nullopt;
  const ManifestResponse& restored = (*pending)->manifest;
  return InstalledMetadata{restored.version, restored.branch, restored.build_id};
}

Result<InstalledMetadata> restore_recorded(platform::Machine& machine, const NetworkConfig& config,
                                           CriticalSections* sections) {
  const std::optional<InstalledMetadata> finished_by_recovery = cut_off_rollback(machine);
  ROVENDAL_TRY(
      recover_interrupted_change(machine, config, sections, "Rollback stopped while running"));
  if (finished_by_recovery)
    return *finished_by_recovery;
  ROVENDAL_ASSIGN_OR_RETURN(const RollbackSnapshot snapshot, restorable_snapshot(machine, config));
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
