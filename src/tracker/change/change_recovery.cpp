/*
 * Finishes a change to the installed release that an earlier run left pending, then clears
 * leftovers of interrupted work. recover_interrupted_change reads the pending-change record and,
 * only if one exists, checks refuse_while_running before dispatching on its kind through
 * finish_change. It removes the record itself only after the change has finished; a failed finish
 * returns before that step. clean_stale_leftovers then removes other processes' download batches
 * and rollback stage folders, puts back or drops moved-aside snapshots, and repairs transaction
 * leftovers in the installer state folder.
 */
#include "tracker/change/change_recovery.h"

#include "files/installer_location.h"
#include "files/leftover_repair.h"
#include "files/remove_path.h"
#include "tracker/change/release_change.h"
#include "tracker/install/change_guards.h"
#include "tracker/install/change_journal.h"
#include "tracker/rollback/rollback_records.h"
#include "tracker/rollback/rollback_restore.h"
#include "tracker/rollback/rollback_snapshot.h"

namespace rovendal::tracker {

namespace {

using platform::WinPath;

bool starts_with(std::string_view text, std::string_view prefix) {
  // When the prefix is longer than the text, substr returns the whole text, which cannot equal the
  // prefix, so the result is simply false.
  return text.substr(0, prefix.size()) == prefix;
}

bool exists(platform::FileSystem& files, const WinPath& path) {
  // Any error from metadata counts as the path being absent.
  return files.metadata(path, false).ok();
}

// A restore whose snapshot is already gone has finished (the snapshot is removed last).
Result<void> finish_restore(platform::Machine& machine, const NetworkConfig& config,
                            const WinPath& folder, RestoreOptions options) {
  // A snapshot whose rollback file is gone counts as already restored, so a second run after a
  // finished restore returns success.
  if (!exists(machine.files(), folder.join(kRollbackFileName)))
    return success();
  bool files_changed = false;
  // options is a copy, so the flag pointer refers to this call's local variable.
  options.files_changed = &files_changed;
  auto restored = apply_rollback_from(machine, config, folder, options);
  if (restored.ok())
    return success();
  // A restore that cannot even begin would fail the same way on every run: report it once and let
  // later changes go on.
  if (!files_changed)
    (void)remove_pending_change(machine);
  return std::move(restored).error();
}

Result<void> finish_install(platform::Machine& machine, const NetworkConfig& config,
                            CriticalSections* sections, const PendingChange& change) {
  auto carried = carry_out_release_change(machine, config, sections, change);
  if (carried.ok())
    return success();
  // The staged files are gone or changed: go back to the release the snapshot holds.
  auto still_pending = read_pending_change(machine);
  // The install record is turned into a restore only while it is still on disk as an install; if
  // it has been removed or changed kind, the install's own error is returned.
  const bool pending = still_pending.ok() && *still_pending &&
                       (*still_pending)->kind == PendingChange::Kind::install;
  if (!pending || !change.snapshot_folder)
    return carried;
  PendingChange restore = change;
  restore.kind = PendingChange::Kind::restore;
  // The restore record is written before restoring, so an interruption during the restore resumes
  // as a restore on the next run.
  ROVENDAL_TRY(write_pending_change(machine, restore));
  return finish_restore(machine, config, WinPath(*change.snapshot_folder), RestoreOptions{});
}

Result<void> finish_change(platform::Machine& machine, const NetworkConfig& config,
                           CriticalSections* sections, const PendingChange& change) {
  switch (change.kind) {
    case PendingChange::Kind::install:
      return finish_install(machine, config, sections, change);
    case PendingChange::Kind::restore:
      // A restore record without a snapshot folder has nothing to restore and counts as finished.
      if (!change.snapshot_folder)
        return success();
      return finish_restore(machine, config, WinPath(*change.snapshot_folder), RestoreOptions{});
    case PendingChange::Kind::rollback: {
      ROVENDAL_ASSIGN_OR_RETURN(const WinPath folder, rollback_folder(machine));
      return finish_restore(machine, config, folder, RestoreOptions{false, true});
    }
  }
  return success();
}

void clean_downloads(platform::FileSystem& files, const WinPath& downloads,
                     const std::string& own_batch) {
  auto names = files.list_directory(downloads);
  if (!names.ok())
    return;
  for (const std::string& name : *names) {
    // The caller passes its own batch as "batch-<process id>": process 4242 keeps "batch-4242" and
    // removes every other "batch-" entry. Failed removals are ignored.
    if (starts_with(name, "batch-") && name != own_batch)
      (void)remove_path(files, downloads.join_name(name));
  }
}

void clean_snapshot_folders(platform::FileSystem& files, const WinPath& state_dir,
                            std::uint32_t process_id) {
  auto names = files.list_directory(state_dir);
  if (!names.ok())
    return;
  const WinPath current = state_dir.join(kRollbackFolderName);
  for (const std::string& name : *names) {
    const WinPath path = state_dir.join_name(name);
    // Stage folders of other processes are removed, and this process's own stage is kept. A
    // moved-aside snapshot is renamed back to the current name when no current snapshot exists;
    // otherwise, or when the rename fails, it is removed.
    if (starts_with(name, ".rollback-stage-") && name != rollback_stage_name(process_id)) {
      (void)remove_path(files, path);
    } else if (starts_with(name, ".rollback-previous-")) {
      // Moved aside while a new snapshot was put in place: it is still the snapshot when the new
      // one never arrived.
      if (exists(files, current) || !files.rename(path, current).ok())
        (void)remove_path(files, path);
    }
  }
}

}  // namespace

void clean_stale_leftovers(platform::Machine& machine) {
  auto state_dir = installer_state_dir(machine);
  if (!state_dir.ok())
    return;
  platform::FileSystem& files = machine.files();
  const std::uint32_t process_id = machine.processes().current_process_id();
  clean_downloads(files, state_dir->join("downloads"), "batch-" + std::to_string(process_id));
  clean_snapshot_folders(files, *state_dir, process_id);
  // The folder is checked again because the cleaning above may have removed or failed to read it.
  if (exists(files, *state_dir))
    (void)repair_transaction_leftovers(files, *state_dir);
}

Result<void> recover_interrupted_change(platform::Machine& machine, const NetworkConfig& config,
                                        CriticalSections* sections,
                                        std::string_view running_refusal) {
  if (!installer_state_dir(machine).ok())
    return success();
  auto pending = read_pending_change(machine);
  // An unreadable record is deleted so that it cannot block every later run. Leftovers are still
  // cleaned before the error is returned with its context.
  if (!pending.ok()) {
    (void)remove_pending_change(machine);
    clean_stale_leftovers(machine);
    return std::move(pending).error().context("Could not finish an interrupted change");
  }
  if (*pending) {
    // The running check applies only when a change is pending; with no record, recovery goes
    // straight to cleaning.
    ROVENDAL_TRY(refuse_while_running(machine, running_refusal));
    ROVENDAL_TRY(finish_change(machine, config, sections, **pending));
    // Removing the record only after the finish succeeds means any earlier interruption leaves it
    // for the next run.
    ROVENDAL_TRY(remove_pending_change(machine));
  }
  clean_stale_leftovers(machine);
  return success();
}

}  // namespace rovendal::tracker
