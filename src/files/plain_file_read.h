#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/result.h"
#include "files/file_chunks.h"
#include "platform/file_system.h"

namespace rovendal {

// A plain file at its own name (no link followed), for a caller that words its own refusals: the
// first bytes of a file when the caller wants to know why there is nothing to read
// (read_plain_file): a prefix of a longer file (Steam's account list), or, reading one byte past a
// cap and comparing, a small file whose oversize is the caller's own problem text (the settings
// files, the diagnostics' job files); or a whole file up to a limit read a piece at a time so that
// it is never held whole (open_plain_file_pieces: the files a diagnostic package copies). For a
// small file read whole with the standard refusal texts and links optionally followed, see
// capped_read.h; for the end of a log, file_tail.h.

// The entry at a name opened as a plain file: without following a link at its name and without
// waiting on a pipe or device planted there (the open refuses anything but a regular file on its
// handle), its size taken from that handle, so that the entry measured is the entry read. The one
// open of a plain file at its own name under the readers here and capped_read.h's.
struct OpenedPlainFile {
  std::unique_ptr<platform::File> file;  // set when the open and the size succeeded
  std::uint64_t size = 0;
  std::optional<Error> error;  // why `file` is not set: the system's error of the open or the size
  bool opened = false;         // the open succeeded
};
OpenedPlainFile open_plain_file(platform::FileSystem& files, const platform::WinPath& path);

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

// Opens the entry at `path` as open_plain_file does and reads at most `read_limit` bytes from that
// one open file. Only when the open fails is the name examined (without following links) to tell
// why.
PlainFileRead read_plain_file(platform::FileSystem& files, const platform::WinPath& path,
                              std::uint64_t read_limit);

// A whole plain file of at most `limit` bytes, to be read a piece at a time: opened as
// open_plain_file does, its size checked against `limit` on the open handle, its first piece read.
// A file that grows after the check is cut at `limit`. Fails with open_failure's "open {path}"
// when the file cannot be opened, with `too_large()`, the caller's words, when it is larger than
// `limit`, or with the system's error of the size or the first read.
Result<FilePieces> open_plain_file_pieces(platform::FileSystem& files,
                                          const platform::WinPath& path, std::uint64_t limit,
                                          const std::function<Error()>& too_large);

}  // namespace rovendal
