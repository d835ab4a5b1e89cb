#include "tracker/change/release_change.h"

#include <optional>

#include "base/crash_point.h"
#include "files/file_digest.h"
#include "files/file_transaction.h"
#include "files/remove_path.h"
#include "releases/install_location_rules.h"
#include "tracker/games/install_root_guard.h"
#include "tracker/install/finalize_install.h"
#include "tracker/rollback/rollback_restore.h"
#include "tracker/rollback/rollback_snapshot.h"

namespace rovendal::tracker {

namespace {

using platform::WinPath;

Error staged_file_changed(const WinPath& source) {
  return Error("Staged file changed after it was verified: " + source.text());
}

// One entry per destination. Each staged file is checked once more on the very bytes copied
// beside its destination, so a file changed after its download was verified is never installed.
std::vector<FileReplacement> checked_replacements(const PendingChange& change) {
  std::vector<FileReplacement> replacements;
  for (const PendingReplacement& entry : change.replacements) {
    WinPath destination(entry.destination);
    if (!entry.source) {
      replacements.push_back({std::move(destination), FileContent::remove()});
      continue;
    }
    WinPath source(*entry.source);
    FileContent::Expected expected{entry.size, ascii_lowercase(entry.checksum),
                                   staged_file_changed(source).text()};
    replacements.push_back({std::move(destination),
                            FileContent::checked_copy(std::move(source), std::move(expected))});
  }
  return replacements;
}

// The first staged file that is gone or no longer what was verified, hashed afresh: the failure
// of a transaction is told apart by it, on the failure path only.
Result<void> check_staged_files(platform::FileSystem& files, const PendingChange& change) {
  for (const PendingReplacement& entry : change.replacements) {
    if (!entry.source)
      continue;
    const WinPath source(*entry.source);
    ROVENDAL_ASSIGN_OR_RETURN(const std::string digest,
                              sha256_file_exact_size(files, source, entry.size));
    if (digest != ascii_lowercase(entry.checksum))
      return staged_file_changed(source);
  }
  return success();
}

bool change_recorded(platform::Machine& machine) {
  auto pending = read_pending_change(machine);
  return pending.ok() && pending->has_value();
}

Result<void> finalize(platform::Machine& machine, const NetworkConfig& config,
                      const PendingChange& change) {
  if (change.background_update)
    return finalize_update_install(machine, config, change.manifest, change.locations);
  return finalize_install(machine, config, change.manifest, change.locations, change.ets2_folder,
                          change.ats_folder);
}

// Restores the guarding snapshot after a failed finalisation, recorded first so that a crash
// during the restore is finished by the next run.
Result<void> restore_after_failed_finalization(platform::Machine& machine,
                                               const NetworkConfig& config, PendingChange change,
                                               const GameFolderPins* pins) {
  change.kind = PendingChange::Kind::restore;
  ROVENDAL_TRY(write_pending_change(machine, change));
  RestoreOptions options;
  options.pins = pins;
  auto restored = apply_rollback_from(machine, config, WinPath(*change.snapshot_folder), options);
  if (!restored.ok())
    return std::move(restored).error();
  return success();
}

}  // namespace

Error finalization_failed_error(const Error& finalization, const Result<void>& restore,
                                bool background_update) {
  const std::string what = background_update ? "Update" : "Installation";
  if (restore.ok())
    return Error(what + " finalization failed and the previous release was restored: " +
                 finalization.text());
  return Error(what + " finalization failed (" + finalization.text() +
               ") and rollback also failed (" + restore.error().text() + ")");
}

Result<void> carry_out_release_change(platform::Machine& machine, const NetworkConfig& config,
                                      CriticalSections* sections, PendingChange change,
                                      const GameFolderPins* pins) {
  platform::FileSystem& files = machine.files();
  change.kind = PendingChange::Kind::install;
  std::vector<FileReplacement> replacements = checked_replacements(change);
  // A change finished after a crash is recorded already; its record stays when its staged files
  // turn out to be gone or changed, so that the caller goes back to the snapshot.
  const bool resumed = change_recorded(machine);
  std::optional<CriticalSections::Scope> scope;
  if (sections != nullptr)
    scope.emplace(sections->enter());
  ROVENDAL_TRY(write_pending_change(machine, change));
  crash_point("install.after_record");
  auto applied = apply_file_transaction(
      machine, std::move(replacements),
      [&files, pins](const WinPath& folder) { return guard_install_root(files, folder, pins); });
  if (!applied.ok()) {
    // A staged file that is gone or changed fails the change as if it had been checked before the
    // record was written: the same error, and the record as it was before this call.
    auto staged = check_staged_files(files, change);
    if (!staged.ok()) {
      if (!resumed)
        (void)remove_pending_change(machine);
      return std::move(staged).error();
    }
    // A failure that could not be undone leaves files of both releases, and so may a resumed
    // change (the crash left it half done, and only the swaps of this call are undone): the record
    // stays, so that the caller (or the next run) goes back to the snapshot.
    if (!resumed && !applied.error().has_kind(ErrorKind::undo_incomplete))
      (void)remove_pending_change(machine);
    return applied;
  }
  crash_point("install.after_files");
  auto finalized = finalize(machine, config, change);
  if (!finalized.ok()) {
    if (!change.snapshot_folder) {
      (void)remove_pending_change(machine);
      return finalized;
    }
    auto restored = restore_after_failed_finalization(machine, config, change, pins);
    if (restored.ok())
      (void)remove_pending_change(machine);
    return finalization_failed_error(finalized.error(), restored, change.background_update);
  }
  crash_point("install.after_finalize");
  // Putting the new snapshot in place is the last step of the finalisation: when it fails, the
  // change is undone like any other failed finalisation (and the earlier snapshot is kept).
  if (change.snapshot_folder && files.metadata(WinPath(*change.snapshot_folder), false).ok()) {
    auto promoted = promote_rollback_snapshot(machine, WinPath(*change.snapshot_folder));
    if (!promoted.ok()) {
      auto restored = restore_after_failed_finalization(machine, config, change, pins);
      if (restored.ok())
        (void)remove_pending_change(machine);
      return finalization_failed_error(promoted.error(), restored, change.background_update);
    }
  }
  ROVENDAL_TRY(remove_pending_change(machine));
  crash_point("install.after_record_removed");
  return success();
}

}  // namespace rovendal::tracker
