#include "files/file_transaction.h"

#include <set>
#include <string>

#include "base/crash_point.h"
#include "base/utf8.h"
#include "files/leftover_repair.h"
#include "files/path_rules.h"
#include "files/side_file.h"

namespace rovendal {

namespace {

using platform::WinPath;

// One folder is one folder however it is spelled: repairing it twice in one transaction would
// delete the stage files this transaction has just written there.
std::string folder_key(const WinPath& folder) {
  return path_compare_key(folder.normalized().text());
}

// The entry itself at `path` (a link is not followed), or nothing when it is missing; any failure
// other than "missing" is returned, so that an unreadable destination is never taken for absent.
Result<std::optional<platform::Metadata>> entry_metadata(platform::FileSystem& files,
                                                         const WinPath& path) {
  auto metadata = files.metadata(path, false);
  if (metadata.ok())
    return std::optional<platform::Metadata>(*metadata);
  if (metadata.error().kind() == ErrorKind::not_found)
    return std::optional<platform::Metadata>();
  return std::move(metadata).error();
}

// A plain file is backed up by a copy and then replaced in one atomic rename, so the destination
// is never missing. Links and anything else are moved aside instead, which leaves the name empty
// until the new file is in (the next transaction in the folder puts the backup back after a crash).
bool can_replace_in_place(const platform::Metadata& metadata) {
  return metadata.type == platform::EntryType::file && !metadata.is_reparse_point;
}

// Whether `folder` is there as a folder (links followed); only "missing" counts as absent.
Result<bool> folder_exists(platform::FileSystem& files, const WinPath& folder) {
  auto metadata = files.metadata(folder, true);
  if (metadata.ok())
    return metadata->type == platform::EntryType::directory;
  if (metadata.error().kind() == ErrorKind::not_found)
    return false;
  return std::move(metadata).error();
}

// Puts a backup back at its destination: in one rename over whatever is there, or, when that is
// refused (a read-only or odd entry in the way), by deleting the destination first. A failure is
// returned: the destination may then still hold the new content, or nothing.
Result<void> restore_backup(platform::FileSystem& files, const WinPath& backup,
                            const WinPath& destination) {
  auto renamed = files.rename(backup, destination);
  if (!renamed.ok()) {
    auto removed = files.remove_file(destination);
    if (!removed.ok() && removed.error().kind() != ErrorKind::not_found)
      return std::move(removed).error();
    ROVENDAL_TRY(files.rename(backup, destination));
  }
  if (const auto side_folder = backup_side_folder(backup))
    (void)files.remove_directory(*side_folder);
  return success();
}

Error undo_failed(const WinPath& destination, Error cause) {
  return std::move(cause).context(
      "Could not undo the file replacement: " + utf8_lossy(destination.text()),
      ErrorKind::undo_incomplete);
}

// `error` with the failures of its undo, if any, underneath.
Error with_undo_failures(Error error, Result<void> undone) {
  if (!undone.ok())
    error.caused_by(std::move(undone).error());
  return error;
}

class Transaction {
 public:
  Transaction(platform::Machine& machine, const ParentCheck& parent_check)
      : files_(machine.files()),
        process_id_(machine.processes().current_process_id()),
        parent_check_(parent_check) {}

  Result<void> apply(std::vector<FileReplacement>& replacements) {
    for (std::size_t index = 0; index < replacements.size(); ++index) {
      auto staged = stage(replacements[index], index);
      if (!staged.ok()) {
        stage_syncs_.abandon();
        discard_staged_files(files_, staged_);
        return std::move(staged).error();
      }
    }
    // Every stage file is on the disk before the first destination changes.
    auto synced = stage_syncs_.sync_all();
    if (!synced.ok()) {
      discard_staged_files(files_, staged_);
      return std::move(synced).error();
    }
    crash_point("replace.after_stage");
    for (const StagedFile& record : staged_)
      ROVENDAL_TRY(swap(record));
    crash_point("replace.after_swaps");
    for (const std::string& folder : touched_folders_)
      (void)files_.sync_directory(WinPath(folder));
    finish();
    return success();
  }

 private:
  Result<void> stage(FileReplacement& replacement, std::size_t index) {
    const WinPath& destination = replacement.destination;
    const std::optional<WinPath> folder = destination.parent();
    if (!folder)
      return Error("Invalid install path: " + utf8_lossy(destination.text()));
    ROVENDAL_TRY(parent_check_(*folder));
    if (replacement.content.is_remove()) {
      ROVENDAL_ASSIGN_OR_RETURN(const bool present, folder_exists(files_, *folder));
      if (!present) {
        staged_.push_back({destination, std::nullopt, index});
        return success();
      }
    } else {
      ROVENDAL_TRY(files_.create_directories(*folder));
      ROVENDAL_TRY(parent_check_(*folder));
    }
    ROVENDAL_TRY(repair_once(*folder));
    if (replacement.content.is_remove()) {
      staged_.push_back({destination, std::nullopt, index});
      return success();
    }
    const WinPath stage_path = stage_file_path(*folder, destination, process_id_, index);
    auto written = write_side_file(files_, stage_path, replacement.content, stage_syncs_);
    if (!written.ok()) {
      stage_syncs_.abandon();
      (void)files_.remove_file(stage_path);
      return std::move(written).error();
    }
    crash_point("replace.after_stage_file");
    staged_.push_back({destination, stage_path, index});
    // The content is on disk now; free it rather than hold every file of a release in memory.
    replacement.content = FileContent::remove();
    return success();
  }

  Result<void> repair_once(const WinPath& folder) {
    const std::string key = folder_key(folder);
    if (repaired_folders_.contains(key))
      return success();
    ROVENDAL_TRY(repair_transaction_leftovers(files_, folder));
    repaired_folders_.insert(key);
    touched_folders_.insert(folder.text());
    crash_point("replace.after_repair");
    return success();
  }

  Result<void> swap(const StagedFile& record) {
    const WinPath& destination = record.destination;
    auto existing = entry_metadata(files_, destination);
    if (!existing.ok())
      return fail(std::move(existing).error());
    if (!*existing)
      return put_in_place(record, std::nullopt);
    // A destination that exists has a folder.
    const WinPath backup =
        backup_file_path(*destination.parent(), destination, process_id_, record.index);
    // A backup kept in a side folder gets a folder of its own, made new here, so that nothing
    // planted under that name can take the file anywhere else.
    if (const auto side_folder = backup_side_folder(backup)) {
      auto made = files_.create_directory(*side_folder);
      if (!made.ok())
        return fail(std::move(made).error());
    }
    const bool copy_first = record.stage_file && can_replace_in_place(**existing);
    if (copy_first) {
      auto copied = back_up_by_copy(destination, backup, (*existing)->read_only);
      if (!copied.ok()) {
        discard_backup(files_, backup);
        return fail(std::move(copied).error());
      }
    } else {
      auto moved_aside = files_.rename(destination, backup);
      if (!moved_aside.ok()) {
        discard_backup(files_, backup);
        return fail(std::move(moved_aside).error());
      }
    }
    crash_point("replace.after_backup");
    return put_in_place(record, backup);
  }

  // Copies the destination to its backup. A read-only destination keeps its attribute on the
  // backup, so that putting the backup back restores it, and loses it itself, since a rename
  // cannot replace a read-only file.
  Result<void> back_up_by_copy(const WinPath& destination, const WinPath& backup, bool read_only) {
    ROVENDAL_TRY(write_side_file(files_, backup, FileContent::copy(destination)));
    if (!read_only)
      return success();
    ROVENDAL_TRY(files_.set_read_only(backup, true));
    return files_.set_read_only(destination, false);
  }

  // Moves the stage file, if any, onto the destination and records the finished swap. On failure
  // the destination gets its backup back (for a copied one that is the same content, with its
  // read-only attribute again).
  Result<void> put_in_place(const StagedFile& record, const std::optional<WinPath>& backup) {
    if (record.stage_file) {
      auto moved = files_.rename(*record.stage_file, record.destination);
      if (!moved.ok()) {
        Result<void> restored = success();
        if (backup) {
          restored = restore_backup(files_, *backup, record.destination);
          if (!restored.ok())
            restored = undo_failed(record.destination, std::move(restored).error());
        }
        return with_undo_failures(fail(std::move(moved).error()), std::move(restored));
      }
      crash_point("replace.after_swap");
    }
    committed_.push_back({record.destination, backup});
    return success();
  }

  // Undoes every finished swap, deletes every stage file of this call and returns `error`, with
  // whatever could not be undone underneath.
  Error fail(Error error) {
    auto undone = undo_committed_files(files_, committed_);
    discard_staged_files(files_, staged_);
    return with_undo_failures(std::move(error), std::move(undone));
  }

  void finish() {
    for (const CommittedFile& record : committed_) {
      if (!record.backup_file)
        continue;
      discard_backup(files_, *record.backup_file);
      crash_point("replace.after_backup_removed");
    }
  }

  platform::FileSystem& files_;
  std::uint32_t process_id_;
  const ParentCheck& parent_check_;
  std::vector<StagedFile> staged_;
  PendingSyncs stage_syncs_;  // stage files written and not flushed yet
  std::vector<CommittedFile> committed_;
  std::set<std::string> repaired_folders_;
  std::set<std::string> touched_folders_;
};

}  // namespace

Result<void> apply_file_transaction(platform::Machine& machine,
                                    std::vector<FileReplacement> replacements,
                                    const ParentCheck& parent_check) {
  if (replacements.empty())
    return success();
  Transaction transaction(machine, parent_check);
  return transaction.apply(replacements);
}

void discard_staged_files(platform::FileSystem& files, const std::vector<StagedFile>& staged) {
  for (const StagedFile& record : staged) {
    if (record.stage_file)
      (void)files.remove_file(*record.stage_file);
  }
}

Result<void> undo_committed_files(platform::FileSystem& files,
                                  const std::vector<CommittedFile>& committed) {
  std::vector<Error> failures;
  for (auto record = committed.rbegin(); record != committed.rend(); ++record) {
    Result<void> undone = success();
    if (record->backup_file) {
      undone = restore_backup(files, *record->backup_file, record->destination);
    } else {
      undone = files.remove_file(record->destination);
      if (!undone.ok() && undone.error().kind() == ErrorKind::not_found)
        undone = success();
    }
    if (!undone.ok())
      failures.push_back(undo_failed(record->destination, std::move(undone).error()));
  }
  if (failures.empty())
    return success();
  Error error = std::move(failures.front());
  for (std::size_t index = 1; index < failures.size(); ++index)
    error.caused_by(std::move(failures[index]));
  return error;
}

}  // namespace rovendal
