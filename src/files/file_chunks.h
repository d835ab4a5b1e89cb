#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/file_system.h"
#include "platform/win_path.h"

namespace rovendal {

// The open, the read loop and the piece loop under the bounded readers (capped_read.h,
// plain_file_read.h, file_tail.h): use one of those for a file by its path, and these only on a
// file already open for another reason or to build such a reader.

// Reads up to `limit` bytes from where the file stands; fewer at its end.
Result<std::string> read_up_to(platform::File& file, std::uint64_t limit);

// How the bounded readers report an open that failed: "open {path}", the system's error as its
// cause.
Error open_failure(const platform::WinPath& path, Error cause);

// Opens `path` in a reading `mode`; a failure is open_failure's.
Result<std::unique_ptr<platform::File>> open_for_reading(platform::FileSystem& files,
                                                         const platform::WinPath& path,
                                                         platform::OpenMode mode);

// The most a streamed read hands on at a time.
inline constexpr std::uint64_t kFilePieceBytes = 64 * 1024;

// An open file read a piece at a time from where it stands, never more than `limit` bytes in all,
// so that a long file never has to be held whole. The first piece is read at once: its failure is
// the opening's, and the caller may look at it (first_piece) before it is handed on.
class FilePieces {
 public:
  // Reads the first piece, of at most `first_piece_bytes` (kFilePieceBytes unless a caller needs
  // a longer first look); or the system's error of that read.
  static Result<FilePieces> start(std::unique_ptr<platform::File> file, std::uint64_t limit,
                                  std::uint64_t first_piece_bytes = kFilePieceBytes);

  // The first piece, until next() hands it on.
  const std::string& first_piece() const { return piece_; }

  // Appends the next piece to `bytes`; answers false, with nothing appended, at the file's end or
  // once `limit` bytes have been handed on (a file that grew is cut there). The file is closed
  // then.
  Result<bool> next(std::string& bytes);

 private:
  FilePieces(std::unique_ptr<platform::File> file, std::uint64_t left, std::string first)
      : file_(std::move(file)), left_(left), piece_(std::move(first)) {}

  std::unique_ptr<platform::File> file_;
  std::uint64_t left_;  // bytes that may still be read
  std::string piece_;   // read, not handed on yet
};

// Appends everything a piece reader (FilePieces or one built on it) has left to `bytes`.
template <typename PieceReader>
Result<void> read_remaining(PieceReader& reader, std::string& bytes) {
  while (true) {
    ROVENDAL_ASSIGN_OR_RETURN(const bool more, reader.next(bytes));
    if (!more)
      return success();
  }
}

}  // namespace rovendal
