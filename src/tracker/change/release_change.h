#pragma once

#include "base/critical_sections.h"
#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "tracker/games/install_root_guard.h"
#include "tracker/install/change_journal.h"

namespace rovendal::tracker {

// Carries out a release change whose files are all staged and verified (kind install): records
// it, replaces all destinations as one all-or-nothing transaction that checks every staged file
// once more on the very bytes it copies (a file gone or changed fails the change with the record
// as it was before the call) and finalises. When finalisation fails and a snapshot guards the
// change, the snapshot is restored. On success the staged snapshot becomes the current one. The
// record is deleted once the change has ended either way, so a crash at any point is finished by
// resume_release_change; it stays when the replacement failed and could not be undone completely
// (or failed again in a change resumed after a crash), since files of both releases remain.
// `sections` (may be null) keeps the program's exit from cutting the replacement and finalisation
// in half. `pins` (may be null) are the game folders as validated: every folder the replacement
// (or the restore of the snapshot) works in inside one of them must still pass their check. The
// caller holds the operation lock.
Result<void> carry_out_release_change(platform::Machine& machine, const NetworkConfig& config,
                                      CriticalSections* sections, PendingChange change,
                                      const GameFolderPins* pins = nullptr);

// "Installation finalization failed ..." texts ("Update finalization failed ..." for a background
// update's change): the failed finalisation, and whether restoring the snapshot succeeded.
Error finalization_failed_error(const Error& finalization, const Result<void>& restore,
                                bool background_update = false);

}  // namespace rovendal::tracker
