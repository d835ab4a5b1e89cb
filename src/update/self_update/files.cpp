/*
 * Keeps a self update's state in the installer's state folder: a pending record that holds an
 * update index, and one folder per version that holds its staged setup program.
 * write_pending_installer_update stores the record through a temporary file and a rename.
 * read_pending_installer_record parses the record, validates it and ranks its version against the
 * running one. read_pending_installer_update then checks the staged file's size and digest through
 * one handle and its signer. clear_pending_installer_update removes the record first and then the
 * staged folders, and it runs when a record's version is no longer above the running one.
 */
#include "update/self_update/files.h"

#include <vector>

#include "base/crash_point.h"
#include "base/http_get.h"
#include "base/sha256.h"
#include "base/utf8.h"
#include "files/capped_read.h"
#include "files/installer_location.h"
#include "files/remove_path.h"
#include "files/reparse_guard.h"
#include "releases/install_location_rules.h"
#include "releases/release_identifiers.h"
#include "update/self_update/rules.h"
#include "update/self_update/signature.h"

namespace rovendal::update {

namespace {

// The hashing read size: a 200 KiB file is read as 64, 64, 64 and 8 KiB.
constexpr std::size_t kHashBlock = 64 * 1024;
constexpr std::string_view kStagedSizeMismatch =
    "Staged installer size does not match its signed update metadata";

// The second check covers the folders as they stand after create_directories, which may have found
// some of them already present.
Result<void> ensure_folder(platform::FileSystem& files, const platform::WinPath& folder) {
  ROVENDAL_TRY(ensure_no_reparse_points(files, folder));
  ROVENDAL_TRY(files.create_directories(folder));
  return ensure_no_reparse_points(files, folder);
}

// Links are not followed, so a dangling link still counts as present; any metadata error counts as
// absent.
bool exists(platform::FileSystem& files, const platform::WinPath& path) {
  return files.metadata(path, /*follow_links=*/false).ok();
}

// A file that is already gone counts as success, so callers can clear leftovers without looking
// first; every other error is passed on.
Result<void> remove_if_present(platform::FileSystem& files, const platform::WinPath& path) {
  Result<void> removed = files.remove_file(path);
  if (!removed.ok() && removed.error().kind() != ErrorKind::not_found)
    return removed;
  return success();
}

Result<std::string> hash_open_file(platform::File& file, std::uint64_t expected_size) {
  Sha256 digest;
  std::vector<std::byte> block(kHashBlock);
  std::uint64_t total = 0;
  for (;;) {
    ROVENDAL_ASSIGN_OR_RETURN(const std::size_t count, file.read(block));
    if (count == 0)
      break;
    // The total is tested after each block, so a file longer than expected stops early: with
    // 100000 expected, the second 64 KiB read brings it to 131072 and fails.
    total += count;
    if (total > expected_size)
      return Error(std::string(kStagedSizeMismatch));
    digest.update(std::span<const std::byte>(block.data(), count));
  }
  // A file shorter than expected fails here with the same message.
  if (total != expected_size)
    return Error(std::string(kStagedSizeMismatch));
  return digest.hex_digest();
}

// The record's text. Any local user may plant an entry at its name: a link there is not followed
// (the record is then unreadable, wherever it points) and a pipe is never waited on.
Result<std::string> read_record_text(platform::FileSystem& files, const platform::WinPath& record) {
  // The one-mebibyte cap keeps an oversized file planted at the record's name from being read into
  // memory.
  ROVENDAL_ASSIGN_OR_RETURN(std::string text,
                            read_file_capped(files, record, kOneMebibyte, LinkHandling::refuse));
  if (!is_valid_utf8(text))
    return Error("stream did not contain valid UTF-8", ErrorKind::invalid_data);
  return text;
}

}  // namespace

Result<platform::WinPath> installer_update_dir(platform::Machine& machine,
                                               std::string_view version) {
  // The version is validated before it is joined under the folder root as a path component.
  ROVENDAL_TRY(validate_release_version(version));
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath state, installer_state_dir(machine));
  const platform::WinPath root = state.join(kInstallerUpdateFolderName);
  ROVENDAL_TRY(ensure_folder(machine.files(), root));
  const platform::WinPath folder = root.join(version);
  ROVENDAL_TRY(ensure_folder(machine.files(), folder));
  return folder;
}

Result<void> verify_staged_installer(platform::Machine& machine, const platform::WinPath& path,
                                     const InstallerUpdateFile& file) {
  platform::FileSystem& files = machine.files();
  // Links are not followed; a name-surrogate reparse point, a directory or a wrong size fails with
  // the size message before anything is opened.
  ROVENDAL_ASSIGN_OR_RETURN(platform::Metadata metadata, files.metadata(path, false));
  if ((metadata.is_reparse_point && platform::is_name_surrogate(metadata.reparse_tag)) ||
      metadata.type == platform::EntryType::directory || metadata.size != file.size) {
    return Error(std::string(kStagedSizeMismatch));
  }
  // Opened without following links, with the size read again from the handle, so a file replaced
  // between the metadata call and the open is caught before hashing.
  ROVENDAL_ASSIGN_OR_RETURN(auto handle, files.open(path, platform::OpenMode::read_no_follow));
  ROVENDAL_ASSIGN_OR_RETURN(const std::uint64_t size, handle->size());
  if (size != file.size)
    return Error(std::string(kStagedSizeMismatch));
  ROVENDAL_ASSIGN_OR_RETURN(const std::string digest, hash_open_file(*handle, file.size));
  (void)handle->close();
  if (ascii_lowercase(digest) != ascii_lowercase(file.sha256))
    return Error("Staged installer failed SHA-256 verification");
  return success();
}

Result<std::optional<PendingInstallerRecord>> read_pending_installer_record(
    platform::Machine& machine, const InstallerUpdateSettings& settings) {
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath state, installer_state_dir(machine));
  const platform::WinPath record = state.join(kPendingInstallerUpdateFileName);
  // Only a record that is not there is none: one that cannot even be examined is unreadable.
  if (auto metadata = machine.files().metadata(record, /*follow_links=*/false); !metadata.ok()) {
    if (metadata.error().kind() == ErrorKind::not_found)
      return std::optional<PendingInstallerRecord>{};
    return std::move(metadata).error();
  }
  ROVENDAL_ASSIGN_OR_RETURN(std::string text, read_record_text(machine.files(), record));
  // A record that fails parsing or validation is an error rather than none, so callers do not
  // treat it as absent and it stays on disk.
  ROVENDAL_ASSIGN_OR_RETURN(InstallerUpdateIndex index, parse_installer_update_index(text));
  ROVENDAL_ASSIGN_OR_RETURN(std::string version,
                            validate_installer_update_metadata(index, settings.release_store_url));
  ROVENDAL_ASSIGN_OR_RETURN(const bool newer,
                            is_newer_installer(version, settings.running_version));
  return std::optional<PendingInstallerRecord>{PendingInstallerRecord{std::move(index), newer}};
}

Result<std::optional<PendingInstallerUpdate>> read_pending_installer_update(
    platform::Machine& machine, const InstallerUpdateSettings& settings) {
  ROVENDAL_ASSIGN_OR_RETURN(std::optional<PendingInstallerRecord> record,
                            read_pending_installer_record(machine, settings));
  if (!record)
    return std::optional<PendingInstallerUpdate>{};
  // If clearing fails, the answer is still none.
  if (!record->newer_than_running) {
    (void)clear_pending_installer_update(machine);  // its version is installed by now
    return std::optional<PendingInstallerUpdate>{};
  }
  InstallerUpdateIndex& index = record->index;
  // installer_update_dir re-creates the version folder if it is missing, so a record whose folder
  // is gone fails at verification rather than here.
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath folder, installer_update_dir(machine, index.version));
  const platform::WinPath staged = folder.join(index.file.filename);
  ROVENDAL_TRY(verify_staged_installer(machine, staged, index.file));
  // The signer is checked only after the bytes match the record's size and digest.
  ROVENDAL_TRY(verify_installer_signature(machine, staged, settings.expected_signer));
  return std::optional<PendingInstallerUpdate>{PendingInstallerUpdate{std::move(index), staged}};
}

Result<void> write_pending_installer_update(platform::Machine& machine,
                                            const InstallerUpdateSettings& settings,
                                            const InstallerUpdateIndex& index) {
  // A record written here passes the same metadata validation that reading applies.
  ROVENDAL_TRY(validate_installer_update_metadata(index, settings.release_store_url));
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath state, installer_state_dir(machine));
  platform::FileSystem& files = machine.files();
  const platform::WinPath temporary = state.join(kPendingInstallerUpdateTempName);
  // A leftover of an earlier run goes first (a planted link goes itself); the new temporary file
  // is then created exclusively, so nothing is ever written through a link.
  ROVENDAL_TRY(remove_if_present(files, temporary));
  ROVENDAL_ASSIGN_OR_RETURN(auto file, files.open(temporary, platform::OpenMode::create_new));
  crash_point("installer_update.pending_temp_created");
  // The sync runs only after a successful write, while the close always runs, so the handle is
  // released on failure.
  Result<void> written = file->write_all(serialize_installer_update_index(index));
  if (written.ok())
    written = file->sync();
  Result<void> closed = file->close();
  if (!written.ok() || !closed.ok()) {
    (void)files.remove_file(temporary);
    // A write or sync error is reported ahead of a close error; the temporary file is removed
    // either way.
    return written.ok() ? closed : written;
  }
  crash_point("installer_update.pending_temp_written");
  // On failure the old record stays in place and the temporary file is removed.
  if (Result<void> renamed = files.rename(temporary, state.join(kPendingInstallerUpdateFileName));
      !renamed.ok()) {
    (void)files.remove_file(temporary);
    return renamed;
  }
  crash_point("installer_update.pending_renamed");
  (void)files.sync_directory(state);
  return success();
}

Result<void> clear_pending_installer_update(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath state, installer_state_dir(machine));
  platform::FileSystem& files = machine.files();
  // The record goes before the folders, so a failure partway never leaves a record that points at
  // a staged file that is gone.
  ROVENDAL_TRY(remove_if_present(files, state.join(kPendingInstallerUpdateFileName)));
  const platform::WinPath folder = state.join(kInstallerUpdateFolderName);
  if (!exists(files, folder))
    return success();
  // The folder exists at this point, so it is checked for reparse points first, and remove_path
  // never walks through a link.
  ROVENDAL_TRY(ensure_no_reparse_points(files, folder));
  return remove_path(files, folder);
}

}  // namespace rovendal::update
