/*
 * Names the side files of a transaction and writes them without following anything already at
 * their names. The path helpers build a name from the destination's file name plus
 * "{infix}{pid}-{index}", and fall back to a shorter form when the total would exceed
 * kMaxFileNameBytes. discard_backup uses backup_side_folder to find and remove the side folder of
 * the long-name backup form. write_side_file creates the file exclusively and fills it through
 * fill, either with literal bytes or with a copy of another file (checked against an expected size
 * and digest when one is given). It then passes the open file to a PendingSyncs; the
 * three-argument overload calls sync_all on that PendingSyncs at once.
 */
#include "files/side_file.h"

#include <fmt/format.h>

#include <vector>

#include "base/utf8.h"
#include "files/file_digest.h"

namespace rovendal {

namespace {

// One buffer of 1 MiB is allocated per copy and reused for every read.
constexpr std::size_t kCopyChunk = 1024 * 1024;

Result<void> copy_into(platform::FileSystem& files, const platform::WinPath& source,
                       platform::File& target) {
  ROVENDAL_ASSIGN_OR_RETURN(auto input, files.open(source, platform::OpenMode::read));
  std::vector<std::byte> buffer(kCopyChunk);
  for (;;) {
    // A read of zero bytes is taken as end of file; each nonzero chunk is written in full before
    // the next read.
    ROVENDAL_ASSIGN_OR_RETURN(const std::size_t count, input->read(buffer));
    if (count == 0)
      break;
    ROVENDAL_TRY(
        target.write_all(std::string_view(reinterpret_cast<const char*>(buffer.data()), count)));
  }
  // The input's close result is the copy's result, so a failing close fails the copy.
  return input->close();
}

// Copies `source` into `target`, hashing the very bytes written, and refuses a copy whose size or
// digest is not the expected one.
Result<void> checked_copy_into(platform::FileSystem& files, const platform::WinPath& source,
                               const FileContent::Expected& expected, platform::File& target) {
  ROVENDAL_ASSIGN_OR_RETURN(const std::string digest,
                            sha256_copy_exact_size(files, source, expected.size, target));
  // The digest is compared as an exact string, so letter case must match expected.sha256.
  if (digest != expected.sha256)
    return Error(expected.mismatch_text);
  return success();
}

Result<void> fill(platform::FileSystem& files, const FileContent& content, platform::File& target) {
  if (const auto* bytes = std::get_if<FileContent::Bytes>(&content.value)) {
    return target.write_all(bytes->data);
  }
  if (const auto* copy = std::get_if<FileContent::Copy>(&content.value)) {
    if (copy->expected)
      return checked_copy_into(files, copy->source, *copy->expected, target);
    return copy_into(files, copy->source, target);
  }
  // Content holding neither alternative writes nothing and succeeds, so the side file stays empty.
  return success();
}

// The destination's name as used in side names.
std::string name_for_side_files(const platform::WinPath& destination) {
  const std::optional<std::string> name = destination.file_name();
  // A destination without a file name, or one whose name is not valid UTF-8, is named "file" in
  // its side names.
  if (!name || !is_valid_utf8(*name))
    return "file";
  return *name;
}

std::string side_suffix(std::string_view infix, std::uint32_t process_id, std::size_t index) {
  // For example, process 4120 and index 3 give "{infix}4120-3".
  return fmt::format("{}{}-{}", infix, process_id, index);
}

bool fits(std::string_view name, std::string_view suffix) {
  // For example, a 250-byte name with a 12-byte suffix totals 262 bytes and does not fit.
  return name.size() + suffix.size() <= kMaxFileNameBytes;
}

}  // namespace

platform::WinPath stage_file_path(const platform::WinPath& folder,
                                  const platform::WinPath& destination, std::uint32_t process_id,
                                  std::size_t index) {
  const std::string name = name_for_side_files(destination);
  const std::string suffix = side_suffix(kStageInfix, process_id, index);
  // When the name does not fit, the stage file is named by the suffix alone.
  return folder.join(fits(name, suffix) ? name + suffix : suffix);
}

platform::WinPath backup_file_path(const platform::WinPath& folder,
                                   const platform::WinPath& destination, std::uint32_t process_id,
                                   std::size_t index) {
  const std::string name = name_for_side_files(destination);
  const std::string suffix = side_suffix(kBackupInfix, process_id, index);
  if (fits(name, suffix))
    return folder.join(name + suffix);
  // When the name does not fit, the backup keeps the destination's name but sits inside a folder
  // named by the suffix, one level below `folder`.
  return folder.join(suffix).join(name);
}

std::optional<platform::WinPath> backup_side_folder(const platform::WinPath& backup) {
  std::optional<platform::WinPath> folder = backup.parent();
  // Only a parent whose name starts with the backup infix counts as a side folder.
  if (!folder || !folder->file_name() || !folder->file_name()->starts_with(kBackupInfix))
    return std::nullopt;
  return folder;
}

void discard_backup(platform::FileSystem& files, const platform::WinPath& backup) {
  (void)files.remove_file(backup);
  // The folder is removed after its file, and only succeeds if nothing else is left in it; that
  // result is ignored as well.
  if (const auto folder = backup_side_folder(backup))
    (void)files.remove_directory(*folder);
}

Result<void> write_side_file(platform::FileSystem& files, const platform::WinPath& path,
                             const FileContent& content, PendingSyncs& syncs) {
  auto created = files.open(path, platform::OpenMode::create_new);
  // Only already_exists leads to a retry; every other open error is returned through the next
  // assignment.
  if (!created.ok() && created.error().kind() == ErrorKind::already_exists) {
    // Something is in the way (a leftover, or a link planted there): it goes itself, and the
    // file is created exclusively again.
    auto removed = files.remove_file(path);
    if (!removed.ok() && removed.error().kind() != ErrorKind::not_found)
      return std::move(removed).error();
    // If something takes the name again before this second exclusive open, that error is returned
    // and nothing is written.
    created = files.open(path, platform::OpenMode::create_new);
  }
  ROVENDAL_ASSIGN_OR_RETURN(auto target, std::move(created));
  auto filled = fill(files, content, *target);
  if (!filled.ok()) {
    (void)target->close();
    return filled;
  }
  // Ownership of the open file moves to `syncs`, which flushes it later.
  return syncs.add(std::move(target));
}

Result<void> write_side_file(platform::FileSystem& files, const platform::WinPath& path,
                             const FileContent& content) {
  // A PendingSyncs local to this call makes the file flush before the call returns.
  PendingSyncs syncs;
  ROVENDAL_TRY(write_side_file(files, path, content, syncs));
  return syncs.sync_all();
}

}  // namespace rovendal
