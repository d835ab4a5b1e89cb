#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "platform/file_system.h"

namespace rovendal {

// What reading a small file that must be a plain file at its own name gave.
struct PlainFileRead {
  enum class Outcome {
    bytes,       // `bytes` holds the file's first bytes, `size` its size
    missing,     // nothing has the name
    link,        // the name itself is a link or other reparse point
    not_a_file,  // a folder, a pipe, a device
    failed,      // the entry could not be opened or read: `error` says why
  };
  Outcome outcome = Outcome::failed;
  std::string bytes;
  std::uint64_t size = 0;
  std::optional<Error> error;
};

// Opens the entry at `path` without following a link at its name and without waiting on a pipe
// or device planted there, and reads at most `read_limit` bytes from that one open file; the size
// is the open file's own, so the entry examined is the entry read. Only when the open fails is
// the name examined (without following links) to tell why.
PlainFileRead read_plain_file(platform::FileSystem& files, const platform::WinPath& path,
                              std::uint64_t read_limit);

}  // namespace rovendal
