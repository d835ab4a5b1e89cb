/*
 * Carries out a planned release change in steps that a crash can resume from. The staged files are
 * hashed again, the change is recorded as pending, and the files are replaced in one transaction
 * whose parent folders are checked by guard_install_root. The install is then finalised. If
 * finalisation or the promotion of the new snapshot fails, the snapshot named in the change is
 * restored when there is one. The pending record is removed once the outcome is settled, and it
 * stays when a restore fails so that a later run can finish it.
 */
#include "tracker/release_change.h"

#include <optional>

#include "base/crash_point.h"
#include "files/file_digest.h"
#include "files/file_transaction.h"
#include "files/remove_path.h"
#include "releases/install_location_rules.h"
#include "tracker/finalize_install.h"
#include "tracker/install_root_guard.h"
#include "tracker/rollback_restore.h"
#include "tracker/rollback_snapshot.h"

namespace rovendal::tracker {

namespace {

using platform::WinPath;

// Hashes each staged file again right before it is used, so a file changed after its download
// was verified is never installed.
Result<std::vector<FileReplacement>> checked_replacements(platform::FileSystem& files,
                                                          const PendingChange& change) {
  std::vector<FileReplacement> replacements;
  for (const PendingReplacement& entry : change.replacements) {
    WinPath destination(entry.destination);
    // An entry without a source plans the deletion of its destination, so no hash is checked for
    // it.
    if (!entry.source) {
      replacements.push_back({std::move(destination), FileContent::remove()});
      continue;
    }
    const WinPath source(*entry.source);
    // The digest covers the planned size, and any failure here ends the whole list, so no partly
    // checked set of replacements is ever returned.
    ROVENDAL_ASSIGN_OR_RETURN(const std::string digest,
                              sha256_file_exact_size(files, source, entry.size));
    // Both digests are lowercased, so upper-case and lower-case hex compare equal.
    if (ascii_lowercase(digest) != ascii_lowercase(entry.checksum))
      return Error("Staged file changed after it was verified: " + source.text());
    replacements.push_back({std::move(destination), FileContent::copy(source)});
  }
  return replacements;
}

Result<void> finalize(platform::Machine& machine, const NetworkConfig& config,
                      const PendingChange& change) {
  // A background update uses finalize_update_install, which takes no game folders; the install
  // path also passes the ets2 and ats folders that were chosen.
  if (change.background_update)
    return finalize_update_install(machine, config, change.manifest, change.locations);
  return finalize_install(machine, config, change.manifest, change.locations, change.ets2_folder,
                          change.ats_folder);
}

// Restores the guarding snapshot after a failed finalisation, recorded first so that a crash
// during the restore is finished by the next run.
Result<void> restore_after_failed_finalization(platform::Machine& machine,
                                               const NetworkConfig& config, PendingChange change) {
  change.kind = PendingChange::Kind::restore;
  // If rewriting the record fails, nothing is restored and that write error is returned.
  ROVENDAL_TRY(write_pending_change(machine, change));
  auto restored =
      apply_rollback_from(machine, config, WinPath(*change.snapshot_folder), RestoreOptions{});
  if (!restored.ok())
    return std::move(restored).error();
  return success();
}

}  // namespace

// Builds one message from both outcomes. For example, finalisation error "X" with failed restore
// "Y" gives "...failed (X) and rollback also failed (Y)".
Error finalization_failed_error(const Error& finalization, const Result<void>& restore) {
  if (restore.ok())
    return Error("Installation finalization failed and the previous release was restored: " +
                 finalization.text());
  return Error("Installation finalization failed (" + finalization.text() +
               ") and rollback also failed (" + restore.error().text() + ")");
}

Result<void> carry_out_release_change(platform::Machine& machine, const NetworkConfig& config,
                                      CriticalSections* sections, PendingChange change) {
  platform::FileSystem& files = machine.files();
  // The change is marked as an install whatever kind the caller passed, so the record written
  // below says that files are being replaced.
  change.kind = PendingChange::Kind::install;
  // The staged files are checked before the critical section is entered and before anything is
  // recorded, so a checksum mismatch leaves no pending record behind.
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<FileReplacement> replacements,
                            checked_replacements(files, change));
  // When sections is non-null, the scope is held until this function returns, which covers the
  // record, the file replacement, finalisation and promotion.
  std::optional<CriticalSections::Scope> scope;
  if (sections != nullptr)
    scope.emplace(sections->enter());
  // The change is recorded before any file changes, so a crash from here on is seen by the next
  // run as an interrupted install.
  ROVENDAL_TRY(write_pending_change(machine, change));
  crash_point("install.after_record");
  auto applied = apply_file_transaction(
      machine, std::move(replacements),
      [&files](const WinPath& folder) { return guard_install_root(files, folder); });
  // The record is dropped, with any failure of that removal ignored, and the transaction's own
  // error is returned.
  if (!applied.ok()) {
    (void)remove_pending_change(machine);
    return applied;
  }
  crash_point("install.after_files");
  auto finalized = finalize(machine, config, change);
  if (!finalized.ok()) {
    // Without a snapshot there is nothing to restore, so the record is dropped and the
    // finalisation error is returned unchanged.
    if (!change.snapshot_folder) {
      (void)remove_pending_change(machine);
      return finalized;
    }
    auto restored = restore_after_failed_finalization(machine, config, change);
    // The record is removed only after a successful restore; a failed restore leaves the restore
    // record for a later run.
    if (restored.ok())
      (void)remove_pending_change(machine);
    return finalization_failed_error(finalized.error(), restored);
  }
  crash_point("install.after_finalize");
  // Putting the new snapshot in place is the last step of the finalisation: when it fails, the
  // change is undone like any other failed finalisation (and the earlier snapshot is kept).
  if (change.snapshot_folder && files.metadata(WinPath(*change.snapshot_folder), false).ok()) {
    auto promoted = promote_rollback_snapshot(machine, WinPath(*change.snapshot_folder));
    if (!promoted.ok()) {
      auto restored = restore_after_failed_finalization(machine, config, change);
      if (restored.ok())
        (void)remove_pending_change(machine);
      return finalization_failed_error(promoted.error(), restored);
    }
  }
  // Unlike the earlier cleanups, a failure to remove the record here is returned as an error, even
  // though the files and the finalisation succeeded.
  ROVENDAL_TRY(remove_pending_change(machine));
  crash_point("install.after_record_removed");
  return success();
}

}  // namespace rovendal::tracker
