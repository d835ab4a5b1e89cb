#include "files/file_digest.h"

#include <vector>

#include "base/sha256.h"
#include "base/utf8.h"

namespace rovendal {

namespace {

// Blocks of 64 KiB: measured as fast as larger reads, since SHA-256 itself is the bottleneck and
// the kernel's read-ahead keeps the page cache ahead of it.
constexpr std::size_t kBlockSize = 64 * 1024;

Error size_mismatch(const platform::WinPath& path) {
  return Error("File size mismatch: " + utf8_lossy(path.text()));
}

Result<std::string> digest_open_file(platform::File& file, const platform::WinPath& path,
                                     std::uint64_t expected_size) {
  std::vector<std::byte> buffer(kBlockSize);
  Sha256 digest;
  std::uint64_t total = 0;
  for (;;) {
    ROVENDAL_ASSIGN_OR_RETURN(const std::size_t count, file.read(buffer));
    if (count == 0)
      break;
    if (count > UINT64_MAX - total)
      return Error("File size overflow");
    if (total + count > expected_size) {
      return Error("File exceeds its expected size: " + utf8_lossy(path.text()));
    }
    digest.update(std::span<const std::byte>(buffer.data(), count));
    total += count;
  }
  if (total != expected_size)
    return size_mismatch(path);
  return digest.hex_digest();
}

}  // namespace

Result<std::string> sha256_file_exact_size(platform::FileSystem& files,
                                           const platform::WinPath& path,
                                           std::uint64_t expected_size) {
  ROVENDAL_ASSIGN_OR_RETURN(const platform::Metadata metadata, files.metadata(path, true));
  const bool still_a_link =
      metadata.is_reparse_point && platform::is_name_surrogate(metadata.reparse_tag);
  if (still_a_link || expected_size > kMaxHashedFileSize || metadata.size != expected_size ||
      metadata.type == platform::EntryType::directory) {
    return size_mismatch(path);
  }
  ROVENDAL_ASSIGN_OR_RETURN(auto file, files.open(path, platform::OpenMode::read));
  auto digest = digest_open_file(*file, path, expected_size);
  (void)file->close();
  return digest;
}

}  // namespace rovendal
