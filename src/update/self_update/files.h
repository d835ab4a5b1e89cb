#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "platform/machine.h"
#include "update/self_update/index.h"
#include "update/self_update/settings.h"

namespace rovendal::update {

// In the installer's state folder: the pending record, and one folder per staged version.
inline constexpr std::string_view kPendingInstallerUpdateFileName = "pending-installer-update.json";
inline constexpr std::string_view kPendingInstallerUpdateTempName =
    "pending-installer-update.json.tmp";
inline constexpr std::string_view kInstallerUpdateFolderName = "installer-update";

// A verified update whose setup program is staged.
struct PendingInstallerUpdate {
  InstallerUpdateIndex index;
  platform::WinPath staged_path;
};

// "installer-update\{version}" in the state folder, the version exactly as given (after it passed
// the release version rules); both folders are created when missing and refused when reached
// through a link.
Result<platform::WinPath> installer_update_dir(platform::Machine& machine,
                                               std::string_view version);

// Checks that the staged setup program is a plain file of the record's size whose SHA-256 is the
// record's. The size test and the digest come from one open handle, so what is hashed is what was
// measured. Fails with "Staged installer size does not match its signed update metadata",
// "Staged installer failed SHA-256 verification" or the file error.
Result<void> verify_staged_installer(platform::Machine& machine, const platform::WinPath& path,
                                     const InstallerUpdateFile& file);

// The pending record as it stands, validated, without a look at its staged setup program.
struct PendingInstallerRecord {
  InstallerUpdateIndex index;
  bool newer_than_running = false;  // its version ranks above the running Manager's
};

// The pending record, or none when there is none. It must be a plain file at its own name: a link
// there (wherever it points), a pipe or a folder makes it unreadable, and nothing planted there is
// followed or waited on.
Result<std::optional<PendingInstallerRecord>> read_pending_installer_record(
    platform::Machine& machine, const InstallerUpdateSettings& settings);

// The pending update: none when there is no record or when its version is not above the running
// one (the record and staged folder are then cleared); otherwise the record is validated and its
// staged setup program checked (size, digest, signature) before it is answered.
Result<std::optional<PendingInstallerUpdate>> read_pending_installer_update(
    platform::Machine& machine, const InstallerUpdateSettings& settings);

// Writes the record atomically: an exclusively created temporary file beside it, flushed, then
// renamed over the record, so a reader finds the old record or the new one and never none.
Result<void> write_pending_installer_update(platform::Machine& machine,
                                            const InstallerUpdateSettings& settings,
                                            const InstallerUpdateIndex& index);

// Deletes the record, then the whole "installer-update" folder (never through a link). Nothing
// there is success.
Result<void> clear_pending_installer_update(platform::Machine& machine);

}  // namespace rovendal::update
