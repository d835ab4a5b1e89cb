#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "diagnostics/collection/log_text.h"
#include "files/file_tail.h"
#include "platform/file_system.h"

namespace rovendal::diagnostics {

// How much of a log the diagnostics read: its last 64 MiB.
inline constexpr std::uint64_t kLogTailLimit = 64ull * 1024 * 1024;

// The tail of a log as text, opened without following a link at its name and checked to be a
// regular file on the handle that is read, so neither a link swapped in nor a pipe can redirect or
// hold up a collection. A UTF-16 log is decoded (log_text.h). A tail of a longer file starts at the
// first line boundary inside it; `truncated` tells that the file's start was left out.
Result<TextTail> read_log_tail(platform::FileSystem& files, const platform::WinPath& path,
                               std::uint64_t limit = kLogTailLimit);

// The same tail, read and decoded a piece at a time so that a long log never has to be held whole:
// the pieces' texts, joined, are read_log_tail's text.
class LogTailReader {
 public:
  // Opens the log and reads its first piece; errors as read_log_tail's.
  static Result<LogTailReader> open(platform::FileSystem& files, const platform::WinPath& path,
                                    std::uint64_t limit = kLogTailLimit);

  // Whether the file's start was left out.
  bool truncated() const { return tail_.offset() > 0; }
  // The most text the tail can give, by the file's size at the opening.
  std::uint64_t most_text_bytes() const { return most_text_bytes_; }
  // Appends the text of the next piece to `text`; answers false, with nothing appended, once the
  // tail has been read. A piece's text may be empty before the end.
  Result<bool> next(std::string& text);

 private:
  LogTailReader(FileTailReader tail, LogEncoding encoding)
      : tail_(std::move(tail)),
        decoder_(tail_.offset(), encoding),
        most_text_bytes_(most_log_text_bytes(tail_.length(), encoding)) {}

  FileTailReader tail_;
  std::string piece_;  // read, not yet decoded
  LogTextDecoder decoder_;
  std::uint64_t most_text_bytes_;
  bool done_ = false;
};

}  // namespace rovendal::diagnostics
