#pragma once

#include <vector>

#include "base/result.h"
#include "files/file_replacement.h"
#include "platform/machine.h"

namespace rovendal {

// Replaces, creates and removes files as one change: every destination ends up with its new
// content (or removed), or every destination keeps what it had. New contents are first written to
// stage files beside their destinations; then each old file is moved aside to a backup and the
// stage file moved in; a failure undoes the swaps newest first. A crash at any step leaves every
// destination with its old or its new content, and the next transaction working in the folder
// cleans the stage and backup files left behind. `parent_check` is asked about every destination's
// folder before anything is done there. The caller holds the operation lock.
//
// When a failure cannot be undone completely (a destination can neither be put back nor deleted),
// the error keeps the original failure outermost and carries an `undo_incomplete` cause naming
// what was not put back: the destinations are then a mix of old and new content.
Result<void> apply_file_transaction(platform::Machine& machine,
                                    std::vector<FileReplacement> replacements,
                                    const ParentCheck& parent_check);

// Deletes the stage file of every record that has one; failures are ignored.
void discard_staged_files(platform::FileSystem& files, const std::vector<StagedFile>& staged);

// Undoes finished swaps, newest first: deletes each destination and moves its backup, if any, back
// in its place. Every swap is undone as far as it goes, whatever failed before it; the failures
// come back together as one error of kind `undo_incomplete`, with each failure as a cause.
Result<void> undo_committed_files(platform::FileSystem& files,
                                  const std::vector<CommittedFile>& committed);

}  // namespace rovendal
