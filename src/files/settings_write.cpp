/*
 * Replaces a settings file by writing its bytes to a sibling "{name}.tmp" and renaming that over
 * the target. write_settings_atomically first has ensure_plain_parent create the parent folder if
 * it is missing, or refuse it if it is a reparse point or not a folder. It then deletes any
 * leftover temporary file and calls write_and_swap, which creates the temporary exclusively,
 * writes, syncs, closes and renames it. A failure inside write_and_swap triggers a best-effort
 * removal of the temporary file; after a success the parent folder is synced and that result is
 * ignored.
 */
#include "files/settings_write.h"

#include "base/utf8.h"

namespace rovendal {

namespace {

std::string path_text(const platform::WinPath& path) {
  return utf8_lossy(path.text());
}

Result<void> ensure_plain_parent(platform::FileSystem& files, const platform::WinPath& parent) {
  // Links are not followed, so a link at the parent's path is reported as itself
  // (is_reparse_point) and never as the folder it points to.
  auto metadata = files.metadata(parent, /*follow_links=*/false);
  if (!metadata.ok()) {
    // Only a missing folder is created; any other metadata error, such as a denied access, is
    // returned unchanged.
    if (!metadata.error().has_kind(ErrorKind::not_found))
      return std::move(metadata).error();
    Result<void> created = files.create_directories(parent);
    if (!created.ok())
      return Error("Could not create " + path_text(parent)).caused_by(std::move(created).error());
    return success();
  }
  if (metadata->is_reparse_point) {
    return Error("Refusing to write settings through a link or reparse point: " +
                 path_text(parent));
  }
  if (metadata->type != platform::EntryType::directory)
    return Error(path_text(parent) + " is not a folder");
  return success();
}

// Creates the temporary file, writes and flushes the bytes, and renames it over the target.
Result<void> write_and_swap(platform::FileSystem& files, const platform::WinPath& temporary,
                            const platform::WinPath& target, std::string_view bytes) {
  auto created = files.open(temporary, platform::OpenMode::create_new);
  if (!created.ok()) {
    return Error("Could not create " + path_text(temporary)).caused_by(std::move(created).error());
  }
  std::unique_ptr<platform::File> file = std::move(created).value();
  ROVENDAL_TRY(file->write_all(bytes));
  // The data is flushed before the rename so that the name cannot come to point at a file whose
  // contents never reached the disk.
  ROVENDAL_TRY(file->sync());
  ROVENDAL_TRY(file->close());
  Result<void> renamed = files.rename(temporary, target);
  if (!renamed.ok())
    return Error("Could not replace " + path_text(target)).caused_by(std::move(renamed).error());
  return success();
}

}  // namespace

Result<void> write_settings_atomically(platform::FileSystem& files, const platform::WinPath& path,
                                       std::string_view bytes) {
  const std::optional<platform::WinPath> parent = path.parent();
  if (!parent)
    return Error("The settings path has no parent folder");
  ROVENDAL_TRY(ensure_plain_parent(files, *parent));
  const std::optional<std::string> name = path.file_name();
  if (!name)
    return Error("The settings path has no file name");
  // For example, "C:\App\settings.json" stages in "C:\App\settings.json.tmp".
  const platform::WinPath temporary = parent->join(*name + ".tmp");

  // The create_new open in write_and_swap fails on an existing file, so a leftover from an
  // interrupted run is deleted first; not_found is the usual outcome.
  Result<void> leftover = files.remove_file(temporary);
  if (!leftover.ok() && !leftover.error().has_kind(ErrorKind::not_found))
    return std::move(leftover).error();

  Result<void> written = write_and_swap(files, temporary, path, bytes);
  if (!written.ok()) {
    (void)files.remove_file(temporary);
    return written;
  }
  (void)files.sync_directory(*parent);
  return success();
}

}  // namespace rovendal
