/*
 * Holds the ".partial" sibling that a package is written into before it takes the destination's
 * name. create removes any leftover, refuses one that another holder has locked, opens a new file
 * exclusively and takes a lock on it. The caller takes the output once with take_output, writes
 * the archive and passes the output back to commit, which flushes it, closes it, renames it over
 * the destination and syncs the folder. Any failure, or destruction before commit, runs discard,
 * which removes the partial file.
 */
#include "diagnostics/package/partial_file.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace rovendal::diagnostics {

namespace {

Error could_not_create(const platform::WinPath& path, Error cause) {
  // The path is converted lossily so that a name that is not valid UTF-8 still gives readable
  // text.
  Error error(fmt::format("Could not create {}", utf8_lossy(path.text())));
  error.caused_by(std::move(cause));
  return error;
}

// Another package holds the partial file: the system error Windows gives for a file in use.
Error in_use_error() {
  return Error::io(32,
                   "The process cannot access the file because it is being used by another "
                   "process.");
}

}  // namespace

Result<PartialFile> PartialFile::create(platform::FileSystem& files,
                                        const platform::WinPath& destination) {
  const std::optional<platform::WinPath> folder = destination.parent();
  const std::optional<std::string> name = destination.file_name();
  // A destination without a folder or a name is refused before anything on disk is touched.
  if (!folder || !name)
    return Error("The save location must include a file name");
  const platform::WinPath path = folder->join_name(*name + ".partial");
  Result<platform::Metadata> leftover = files.metadata(path, false);
  // When the lookup fails, nothing is there, and creation goes ahead directly.
  if (leftover.ok()) {
    // A package that is still being written keeps its partial file locked. The look changes
    // nothing: a leftover may be another name of a file someone else owns (a hard link), and
    // replacing it only ever removes the name.
    if (leftover->type == platform::EntryType::file && !leftover->is_reparse_point) {
      // Only a plain file is checked for a lock, and a failed check counts as unlocked.
      Result<bool> locked = files.is_file_locked(path);
      if (locked.ok() && *locked)
        return could_not_create(path, in_use_error());
    }
    // A real directory is removed as a directory; anything else, a reparse point included, is
    // removed as a file, which drops only the link.
    Result<void> removed =
        leftover->type == platform::EntryType::directory && !leftover->is_reparse_point
            ? files.remove_directory(path)
            : files.remove_file(path);
    // not_found is tolerated because the leftover may have vanished between the lookup and the
    // removal.
    if (!removed.ok() && !removed.error().has_kind(ErrorKind::not_found))
      return could_not_create(path, std::move(removed).error());
  }
  // create_new fails if something appeared at the path again after the removal.
  Result<std::unique_ptr<platform::File>> output = files.open(path, platform::OpenMode::create_new);
  if (!output.ok())
    return could_not_create(path, std::move(output).error());
  Result<std::unique_ptr<platform::File>> lock = files.try_lock_file(path);
  // A null lock means that another holder took the lock first; the file created here is removed
  // and reported as in use.
  if (!lock.ok() || *lock == nullptr) {
    (void)files.remove_file(path);
    return could_not_create(path, lock.ok() ? in_use_error() : std::move(lock).error());
  }
  return PartialFile(files, destination, path, std::move(output).value(), std::move(lock).value());
}

PartialFile::PartialFile(PartialFile&& other) noexcept
    : files_(other.files_),
      destination_(std::move(other.destination_)),
      path_(std::move(other.path_)),
      output_(std::move(other.output_)),
      lock_(std::move(other.lock_)),
      done_(other.done_) {
  // Marks the source as done so that its destructor does not remove the file that the new object
  // now owns.
  other.done_ = true;
}

PartialFile::~PartialFile() {
  if (!done_)
    discard();
}

void PartialFile::discard() {
  done_ = true;
  // The output is closed before the removal, and the lock is released only after it.
  output_.reset();
  (void)files_->remove_file(path_);
  lock_.reset();
}

Result<void> PartialFile::commit(std::unique_ptr<platform::File> output) {
  // The data is flushed to disk before the rename, so the destination never names a file whose
  // bytes are not yet written.
  Result<void> synced = output->sync();
  if (!synced.ok()) {
    (void)output->close();
    discard();
    return synced;
  }
  Result<void> closed = output->close();
  // The output must be closed before the rename; a failed close is handled as a failed write.
  output.reset();
  if (!closed.ok()) {
    discard();
    return closed;
  }
  // When the rename fails, discard removes the partial file and the destination keeps its old
  // contents.
  Result<void> renamed = files_->rename(path_, destination_);
  if (!renamed.ok()) {
    discard();
    Error error(fmt::format("Could not save {}", utf8_lossy(destination_.text())));
    error.caused_by(std::move(renamed).error());
    return error;
  }
  // After a successful rename there is nothing left to discard, so the result of the folder sync
  // is ignored.
  done_ = true;
  if (std::optional<platform::WinPath> folder = destination_.parent())
    (void)files_->sync_directory(*folder);
  lock_.reset();
  return success();
}

}  // namespace rovendal::diagnostics
