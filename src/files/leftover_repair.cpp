#include "files/leftover_repair.h"

#include <string>

#include "base/crash_point.h"
#include "base/utf8.h"
#include "files/file_replacement.h"

namespace rovendal {

namespace {

// Puts a backup back in place of its missing file, or deletes it when the file is there. Anything
// but a clear "missing" leaves the backup alone and fails: a backup is never moved over an entry
// that might exist.
Result<void> settle_backup(platform::FileSystem& files, const platform::WinPath& backup,
                           const platform::WinPath& backed_up) {
  auto existing = files.metadata(backed_up, false);
  if (existing.ok()) {
    (void)files.remove_file(backup);
    return success();
  }
  if (existing.error().kind() != ErrorKind::not_found)
    return std::move(existing).error();
  (void)files.rename(backup, backed_up);
  crash_point("replace.repair_after_restore");
  return success();
}

// A side folder "{backup infix}{pid}-{index}" keeps the backup of a name too long for the usual
// backup name under that very name: it is settled against the file of that name beside the
// folder, and the folder then goes. Anything but a plain folder of that name is left alone.
Result<void> settle_backup_folder(platform::FileSystem& files, const platform::WinPath& folder,
                                  const std::string& name) {
  const platform::WinPath side_folder = folder.join_name(name);
  auto metadata = files.metadata(side_folder, false);
  if (!metadata.ok() || metadata->type != platform::EntryType::directory ||
      metadata->is_reparse_point)
    return success();
  ROVENDAL_ASSIGN_OR_RETURN(const std::vector<std::string> inside,
                            files.list_directory(side_folder));
  for (const std::string& backed_up_name : inside) {
    if (is_valid_utf8(backed_up_name))
      ROVENDAL_TRY(settle_backup(files, side_folder.join_name(backed_up_name),
                                 folder.join_name(backed_up_name)));
  }
  (void)files.remove_directory(side_folder);
  return success();
}

}  // namespace

Result<void> repair_transaction_leftovers(platform::FileSystem& files,
                                          const platform::WinPath& folder) {
  ROVENDAL_ASSIGN_OR_RETURN(const std::vector<std::string> names, files.list_directory(folder));
  for (const std::string& name : names) {
    if (!is_valid_utf8(name))
      continue;
    if (name.find(kStageInfix) != std::string::npos) {
      (void)files.remove_file(folder.join_name(name));
      continue;
    }
    const std::size_t backup_at = name.find(kBackupInfix);
    if (backup_at == std::string::npos)
      continue;
    if (backup_at == 0) {
      ROVENDAL_TRY(settle_backup_folder(files, folder, name));
      continue;
    }
    ROVENDAL_TRY(
        settle_backup(files, folder.join_name(name), folder.join_name(name.substr(0, backup_at))));
  }
  return success();
}

}  // namespace rovendal
