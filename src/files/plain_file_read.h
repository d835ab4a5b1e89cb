#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "platform/file_system.h"

namespace rovendal {

// The start of a plain file: use it for the first bytes of a file that must be a plain file at its
// own name (no link followed), when the caller wants to know why there is nothing to read and words
// its own refusals: a prefix of a longer file (Steam's account list), or, reading one byte past a
// cap and comparing, a small file whose oversize is the caller's own problem text (the settings
// files, the diagnostics' job files). For a small file read whole with the standard refusal texts
// and links optionally followed, see capped_read.h; for the end of a log, file_tail.h.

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
  // Why there are no bytes: the system's error of the open (for every outcome but bytes when
  // `opened` is false) or of the size or read that failed after it.
  std::optional<Error> error;
  bool opened = false;  // the open succeeded
};

// Opens the entry at `path` without following a link at its name and without waiting on a pipe
// or device planted there, and reads at most `read_limit` bytes from that one open file; the size
// is the open file's own, so the entry examined is the entry read. Only when the open fails is
// the name examined (without following links) to tell why.
PlainFileRead read_plain_file(platform::FileSystem& files, const platform::WinPath& path,
                              std::uint64_t read_limit);

}  // namespace rovendal
