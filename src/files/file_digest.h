#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// The largest file whose digest is taken: 1 GiB.
inline constexpr std::uint64_t kMaxHashedFileSize = 1024ull * 1024 * 1024;

// The SHA-256 of a file that must be exactly `expected_size` bytes long (at most 1 GiB) from the
// start to the end of the reading, as 64 lower-case hexadecimal characters. Links are followed, but
// an entry that is still a link afterwards, a directory or a size other than expected fails with
// "File size mismatch: {}" before the file is opened; a file that grows while it is read fails with
// "File exceeds its expected size: {}", one that shrinks with "File size mismatch: {}".
Result<std::string> sha256_file_exact_size(platform::FileSystem& files,
                                           const platform::WinPath& path,
                                           std::uint64_t expected_size);

// A file copied by sha256_copy_exact_size that is at least this large is read bypassing the file
// cache (platform::File::bypass_cache), with the next blocks read ahead on a thread of their own
// while one is hashed: it is read once, straight from the disk, and no copy of it is kept.
inline constexpr std::uint64_t kUncachedCopyFrom = 8ull * 1024 * 1024;

// sha256_file_exact_size, writing every block it hashes to `target` as well, so that the digest is
// the one of the bytes written. On failure `target` may hold part of the file.
Result<std::string> sha256_copy_exact_size(platform::FileSystem& files,
                                           const platform::WinPath& path,
                                           std::uint64_t expected_size, platform::File& target);

}  // namespace rovendal
