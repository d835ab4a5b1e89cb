#include "diagnostics/collection/log_reading.h"

#include "diagnostics/collection/log_text.h"

namespace rovendal::diagnostics {

namespace {

// Enough of a file's start to hold a UTF-16 byte-order mark (and tell it from UTF-32's).
constexpr std::uint64_t kFileStartBytes = 4;

}  // namespace

Result<TextTail> read_log_tail(platform::FileSystem& files, const platform::WinPath& path,
                               std::uint64_t limit) {
  ROVENDAL_ASSIGN_OR_RETURN(
      FileTail tail,
      read_file_tail(files, path, limit, platform::OpenMode::read_no_follow, kFileStartBytes));
  const LogEncoding encoding = detect_log_encoding(tail.start, tail.bytes, tail.offset);
  return TextTail{log_text(tail.bytes, tail.offset, encoding), tail.offset > 0};
}

}  // namespace rovendal::diagnostics
