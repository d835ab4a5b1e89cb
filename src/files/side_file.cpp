#include "files/side_file.h"

#include <vector>

#include "files/file_digest.h"

namespace rovendal {

namespace {

constexpr std::size_t kCopyChunk = 1024 * 1024;

Result<void> copy_into(platform::FileSystem& files, const platform::WinPath& source,
                       platform::File& target) {
  ROVENDAL_ASSIGN_OR_RETURN(auto input, files.open(source, platform::OpenMode::read));
  std::vector<std::byte> buffer(kCopyChunk);
  for (;;) {
    ROVENDAL_ASSIGN_OR_RETURN(const std::size_t count, input->read(buffer));
    if (count == 0)
      break;
    ROVENDAL_TRY(
        target.write_all(std::string_view(reinterpret_cast<const char*>(buffer.data()), count)));
  }
  return input->close();
}

// Copies `source` into `target`, hashing the very bytes written, and refuses a copy whose size or
// digest is not the expected one.
Result<void> checked_copy_into(platform::FileSystem& files, const platform::WinPath& source,
                               const FileContent::Expected& expected, platform::File& target) {
  ROVENDAL_ASSIGN_OR_RETURN(const std::string digest,
                            sha256_copy_exact_size(files, source, expected.size, target));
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
  return success();
}

}  // namespace

Result<void> write_side_file(platform::FileSystem& files, const platform::WinPath& path,
                             const FileContent& content) {
  auto removed = files.remove_file(path);
  if (!removed.ok() && removed.error().kind() != ErrorKind::not_found) {
    return std::move(removed).error();
  }
  ROVENDAL_ASSIGN_OR_RETURN(auto target, files.open(path, platform::OpenMode::create_new));
  auto filled = fill(files, content, *target);
  if (filled.ok())
    filled = target->sync();
  auto closed = target->close();
  ROVENDAL_TRY(filled);
  return closed;
}

}  // namespace rovendal
