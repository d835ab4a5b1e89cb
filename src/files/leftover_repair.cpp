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
Result<void> settle_backup(platform::FileSystem& files, const platform::WinPath& folder,
                           const std::string& backup_name, std::string_view backed_up_name) {
  const platform::WinPath backup = folder.join(backup_name);
  const platform::WinPath backed_up = folder.join(backed_up_name);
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

}  // namespace

Result<void> repair_transaction_leftovers(platform::FileSystem& files,
                                          const platform::WinPath& folder) {
  ROVENDAL_ASSIGN_OR_RETURN(const std::vector<std::string> names, files.list_directory(folder));
  for (const std::string& name : names) {
    if (!is_valid_utf8(name))
      continue;
    if (name.find(kStageInfix) != std::string::npos) {
      (void)files.remove_file(folder.join(name));
      continue;
    }
    const std::size_t backup_at = name.find(kBackupInfix);
    if (backup_at == std::string::npos || backup_at == 0)
      continue;
    ROVENDAL_TRY(settle_backup(files, folder, name, std::string_view(name).substr(0, backup_at)));
  }
  return success();
}

}  // namespace rovendal
