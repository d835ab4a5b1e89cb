#include "files/file_digest.h"

#include <algorithm>
#include <vector>

#include "base/sha256.h"
#include "base/utf8.h"
#include "files/batch_writer.h"
#include "files/block_reader.h"

namespace rovendal {

namespace {

// Blocks of 64 KiB: measured as fast as larger reads, since SHA-256 itself is the bottleneck and
// the kernel's read-ahead keeps the page cache ahead of it.
constexpr std::size_t kBlockSize = 64 * 1024;
// A copy reads and writes larger blocks, and writes them on a thread of its own while the next
// block is read and hashed.
constexpr std::size_t kCopyBlockSize = 1024 * 1024;

Error size_mismatch(const platform::WinPath& path) {
  return Error("File size mismatch: " + utf8_lossy(path.text()));
}

// Adds a block of `count` bytes to the `total` read so far, refusing to go past the expected size.
Result<void> count_block(std::uint64_t& total, std::size_t count, std::uint64_t expected_size,
                         const platform::WinPath& path) {
  if (count > UINT64_MAX - total)
    return Error("File size overflow");
  if (total + count > expected_size) {
    return Error("File exceeds its expected size: " + utf8_lossy(path.text()));
  }
  total += count;
  return success();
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
    ROVENDAL_TRY(count_block(total, count, expected_size, path));
    digest.update(std::span<const std::byte>(buffer.data(), count));
  }
  if (total != expected_size)
    return size_mismatch(path);
  return digest.hex_digest();
}

// The blocks of a file being copied: read in turn on the caller's thread or, for a large file read
// uncached, a few ahead on a reader's thread.
class CopySource {
 public:
  CopySource(platform::File& file, std::size_t block_size) : file_(file), block_size_(block_size) {}

  Result<void> read_ahead() {
    file_.bypass_cache();
    ROVENDAL_ASSIGN_OR_RETURN(reader_, BlockReader::start(file_, block_size_));
    return success();
  }

  // Fills `block` with the next block; false at the end of the file.
  Result<bool> next(ByteBuffer& block) {
    if (reader_)
      return reader_->next(block);
    block.reserve(block_size_);
    ROVENDAL_ASSIGN_OR_RETURN(const std::size_t count, file_.read(block.room().first(block_size_)));
    block.set_size(count);
    return count > 0;
  }

 private:
  platform::File& file_;
  std::size_t block_size_;
  std::unique_ptr<BlockReader> reader_;
};

// digest_open_file, handing each block hashed to `copy` to be written as it is.
Result<std::string> digest_and_copy_open_file(platform::File& file, const platform::WinPath& path,
                                              std::uint64_t expected_size, platform::File& copy) {
  ROVENDAL_ASSIGN_OR_RETURN(auto writer, BatchWriter::start(copy, {}));
  // Blocks no larger than the file needs (one byte more than nothing, to see a file that grew), so
  // a small file does not take and give back a whole block's worth of memory.
  const std::size_t block_size =
      static_cast<std::size_t>(std::clamp<std::uint64_t>(expected_size, 1, kCopyBlockSize));
  CopySource source(file, block_size);
  if (expected_size >= kUncachedCopyFrom) {
    ROVENDAL_TRY(source.read_ahead());
  }
  ByteBuffer block;
  Sha256 digest;
  std::uint64_t total = 0;
  for (;;) {
    // The writer hands back the room of a block it has written (or nothing yet).
    ROVENDAL_ASSIGN_OR_RETURN(const bool more, source.next(block));
    if (!more)
      break;
    ROVENDAL_TRY(count_block(total, block.size(), expected_size, path));
    digest.update(block.view());
    ROVENDAL_TRY(writer->write(block));
  }
  ROVENDAL_TRY(writer->finish());
  if (total != expected_size)
    return size_mismatch(path);
  return digest.hex_digest();
}

// The checks and the digest of sha256_file_exact_size, copying what is hashed when `copy` is given.
Result<std::string> digest_exact_size(platform::FileSystem& files, const platform::WinPath& path,
                                      std::uint64_t expected_size, platform::File* copy) {
  ROVENDAL_ASSIGN_OR_RETURN(const platform::Metadata metadata, files.metadata(path, true));
  const bool still_a_link =
      metadata.is_reparse_point && platform::is_name_surrogate(metadata.reparse_tag);
  if (still_a_link || expected_size > kMaxHashedFileSize || metadata.size != expected_size ||
      metadata.type == platform::EntryType::directory) {
    return size_mismatch(path);
  }
  ROVENDAL_ASSIGN_OR_RETURN(auto file, files.open(path, platform::OpenMode::read));
  auto digest = copy != nullptr ? digest_and_copy_open_file(*file, path, expected_size, *copy)
                                : digest_open_file(*file, path, expected_size);
  (void)file->close();
  return digest;
}

}  // namespace

Result<std::string> sha256_file_exact_size(platform::FileSystem& files,
                                           const platform::WinPath& path,
                                           std::uint64_t expected_size) {
  return digest_exact_size(files, path, expected_size, nullptr);
}

Result<std::string> sha256_copy_exact_size(platform::FileSystem& files,
                                           const platform::WinPath& path,
                                           std::uint64_t expected_size, platform::File& target) {
  return digest_exact_size(files, path, expected_size, &target);
}

}  // namespace rovendal
