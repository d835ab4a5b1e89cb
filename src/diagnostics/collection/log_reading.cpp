#include "diagnostics/collection/log_reading.h"

#include "diagnostics/collection/limited_file_reader.h"
#include "diagnostics/collection/log_text.h"
#include "files/file_chunks.h"

namespace rovendal::diagnostics {

namespace {

// Enough of a file's start to hold a UTF-16 byte-order mark (and tell it from UTF-32's).
constexpr std::uint64_t kFileStartBytes = 4;
// How much of a log is read at a time: at least the sample the encoding is told by.
constexpr std::uint64_t kPieceBytes = 64 * 1024;

}  // namespace

Result<LogTailReader> LogTailReader::open(platform::FileSystem& files,
                                          const platform::WinPath& path, std::uint64_t limit) {
  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<platform::File> opened,
                            open_file_no_follow(files, path));
  platform::File& file = *opened;

  // A size that cannot be told is read from the start. A file that changes size after this reads
  // what is there from the chosen start, never more than `limit` bytes.
  std::uint64_t offset = 0;
  std::string file_start;
  Result<std::uint64_t> size = file.size();
  if (size.ok() && *size > limit) {
    ROVENDAL_ASSIGN_OR_RETURN(file_start, read_up_to(file, kFileStartBytes));
    offset = *size - limit;
    ROVENDAL_TRY(file.seek(offset));
  }
  // The first piece is long enough to tell the encoding by.
  ROVENDAL_ASSIGN_OR_RETURN(std::string first, read_up_to(file, std::min(limit, kPieceBytes)));
  if (offset == 0)
    file_start = first.substr(0, kFileStartBytes);
  const LogEncoding encoding = detect_log_encoding(file_start, first, offset);
  const std::uint64_t left = limit - first.size();
  return LogTailReader(std::move(opened), left, std::move(first), offset, encoding);
}

Result<bool> LogTailReader::next(std::string& text) {
  if (done_)
    return false;
  if (piece_.empty() && left_ > 0) {
    ROVENDAL_ASSIGN_OR_RETURN(piece_, read_up_to(*file_, std::min(left_, kPieceBytes)));
    left_ -= piece_.size();
    if (piece_.empty())
      left_ = 0;
  }
  if (piece_.empty()) {
    done_ = true;
    file_.reset();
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
  while (true) {
    ROVENDAL_ASSIGN_OR_RETURN(const bool more, reader.next(tail.text));
    if (!more)
      break;
  }
  return tail;
}

}  // namespace rovendal::diagnostics
