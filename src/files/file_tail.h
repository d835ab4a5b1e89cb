#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "files/file_chunks.h"
#include "platform/file_system.h"
#include "platform/win_path.h"

namespace rovendal {

// The tail of a file: use it for logs and other files that grow at their end, where the latest
// part is what matters and no size can be refused (Steam's text files, the game's and the
// tracker's logs), read whole (read_file_tail, read_text_tail) or a piece at a time
// (FileTailReader). For a small file that must be read whole, see capped_read.h; for a file's
// start or a plain file read whole up to a limit, plain_file_read.h.

// Reads only the tail, however long the file, a piece at a time: at most `limit` bytes from the
// end, plus the first `start_bytes` when the tail leaves them out (for a caller that tells an
// encoding from them). A size that cannot be told reads from the start; a file that changes size
// while read gives what is there from the chosen start, never more than `limit` bytes. The file
// must be a regular one on the open handle (a pipe planted at the name fails at once instead of
// blocking); with OpenMode::read_no_follow a link at its name is refused as well.
class FileTailReader {
 public:
  // Opens the file, goes to the start of its tail and reads the first piece (at least
  // `start_bytes` long when the file has them). Fails with open_failure's "open {path}" when the
  // file cannot be opened, or with the system's error when seeking or reading fails.
  static Result<FileTailReader> open(platform::FileSystem& files, const platform::WinPath& path,
                                     std::uint64_t limit,
                                     platform::OpenMode mode = platform::OpenMode::read,
                                     std::uint64_t start_bytes = 0);

  // Where in the file the tail starts: above 0 when the start was left out.
  std::uint64_t offset() const { return offset_; }
  // How many bytes the tail holds by the file's size at the opening (`limit` when the size could
  // not be told). A file that changes meanwhile may give fewer, or more up to `limit`.
  std::uint64_t length() const { return length_; }
  // The file's first `start_bytes` bytes (fewer in a shorter file).
  const std::string& start() const { return start_; }
  // The tail's first piece, until next() hands it on.
  const std::string& first_piece() const { return pieces_.first_piece(); }

  // Appends the next piece of the tail, of at most kFilePieceBytes after the first, to `bytes`;
  // answers false, with nothing appended, once the tail has been read. Errors: the system's.
  Result<bool> next(std::string& bytes) { return pieces_.next(bytes); }

 private:
  FileTailReader(FilePieces pieces, std::uint64_t offset, std::uint64_t length, std::string start)
      : pieces_(std::move(pieces)), offset_(offset), length_(length), start_(std::move(start)) {}

  FilePieces pieces_;
  std::uint64_t offset_;
  std::uint64_t length_;
  std::string start_;
};

struct FileTail {
  std::string bytes;         // the last `limit` bytes of the file (all of a shorter one)
  std::uint64_t offset = 0;  // where in the file `bytes` start: above 0 when the start was left out
  std::string start;         // the file's first `start_bytes` bytes (fewer in a shorter file)
};

// FileTailReader's tail read whole; the same errors.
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
