#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/file_system.h"
#include "platform/win_path.h"

namespace rovendal {

// The tail of a file: use it for logs and other files that grow at their end, where the latest
// part is what matters and no size can be refused (Steam's text files, the game's and the
// tracker's logs). For a small file that must be read whole, see capped_read.h; for a file's
// start, plain_file_read.h.

struct FileTail {
  std::string bytes;         // the last `limit` bytes of the file (all of a shorter one)
  std::uint64_t offset = 0;  // where in the file `bytes` start: above 0 when the start was left out
  std::string start;         // the file's first `start_bytes` bytes (fewer in a shorter file)
};

// Reads only the tail, however long the file: at most `limit` bytes from the end, plus the first
// `start_bytes` when the tail leaves them out (for a caller that tells an encoding from them). A
// size that cannot be told reads from the start; a file that changes size while read gives what
// is there from the chosen start, never more than `limit` bytes. Fails with "open {path}" (the
// system's error as its cause) when the file cannot be opened, or with the system's error when
// seeking or reading fails. The file must be a regular one on the open handle (a pipe planted at
// the name fails at once instead of blocking); with OpenMode::read_no_follow a link at its name is
// refused as well.
Result<FileTail> read_file_tail(platform::FileSystem& files, const platform::WinPath& path,
                                std::uint64_t limit,
                                platform::OpenMode mode = platform::OpenMode::read,
                                std::uint64_t start_bytes = 0);

struct TextTail {
  std::string text;        // valid UTF-8; a leading byte-order mark dropped
  bool truncated = false;  // the file was longer than the limit and only its end was read
};

// read_file_tail as UTF-8 text, each invalid sequence replaced by U+FFFD (a tail that starts
// inside a character begins with one), a byte-order mark at its start dropped.
Result<TextTail> read_text_tail(platform::FileSystem& files, const platform::WinPath& path,
                                std::uint64_t limit,
                                platform::OpenMode mode = platform::OpenMode::read);

}  // namespace rovendal
