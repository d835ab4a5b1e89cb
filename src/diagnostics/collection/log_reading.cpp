#include "diagnostics/collection/log_reading.h"

#include "diagnostics/collection/log_text.h"

namespace rovendal::diagnostics {

namespace {

// Enough of a file's start to hold a UTF-16 byte-order mark (and tell it from UTF-32's).
constexpr std::uint64_t kFileStartBytes = 4;

}  // namespace

Result<LogTailReader> LogTailReader::open(platform::FileSystem& files,
                                          const platform::WinPath& path, std::uint64_t limit) {
  ROVENDAL_ASSIGN_OR_RETURN(
      FileTailReader tail,
      FileTailReader::open(files, path, limit, platform::OpenMode::read_no_follow,
                           kFileStartBytes));
  // The first piece, a whole piece unless the tail is shorter, holds at least the sample the
  // encoding is told by.
  const LogEncoding encoding = detect_log_encoding(tail.start(), tail.first_piece(), tail.offset());
  return LogTailReader(std::move(tail), encoding);
}

Result<bool> LogTailReader::next(std::string& text) {
  if (done_)
    return false;
  ROVENDAL_ASSIGN_OR_RETURN(const bool more, tail_.next(piece_));
  if (!more) {
    done_ = true;
    decoder_.finish(text);
    return true;
  }
  decoder_.add(piece_, text);
  piece_.clear();
  return true;
}

Result<TextTail> read_log_tail(platform::FileSystem& files, const platform::WinPath& path,
                               std::uint64_t limit) {
  ROVENDAL_ASSIGN_OR_RETURN(LogTailReader reader, LogTailReader::open(files, path, limit));
  TextTail tail;
  tail.truncated = reader.truncated();
  // Room for the most the tail can decode to, so the text is never moved while it grows (moving it
  // would hold it twice): only the part written to is ever backed by memory.
  tail.text.reserve(reader.most_text_bytes());
  ROVENDAL_TRY(read_remaining(reader, tail.text));
  return tail;
}

}  // namespace rovendal::diagnostics
