#include "files/file_tail.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "files/file_chunks.h"

namespace rovendal {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Result<FileTail> read_file_tail(platform::FileSystem& files, const platform::WinPath& path,
                                std::uint64_t limit, platform::OpenMode mode,
                                std::uint64_t start_bytes) {
  Result<std::unique_ptr<platform::File>> opened = files.open(path, mode);
  if (!opened.ok()) {
    Error error(fmt::format("open {}", utf8_lossy(path.text())));
    error.caused_by(std::move(opened).error());
    return error;
  }
  platform::File& file = **opened;

  FileTail tail;
  Result<std::uint64_t> size = file.size();
  if (size.ok() && *size > limit) {
    if (start_bytes > 0) {
      ROVENDAL_ASSIGN_OR_RETURN(tail.start, read_up_to(file, start_bytes));
    }
    tail.offset = *size - limit;
    ROVENDAL_TRY(file.seek(tail.offset));
  }
  ROVENDAL_ASSIGN_OR_RETURN(tail.bytes, read_up_to(file, limit));
  if (tail.offset == 0)
    tail.start = tail.bytes.substr(0, start_bytes);
  return tail;
}

Result<TextTail> read_text_tail(platform::FileSystem& files, const platform::WinPath& path,
                                std::uint64_t limit, platform::OpenMode mode) {
  ROVENDAL_ASSIGN_OR_RETURN(FileTail tail, read_file_tail(files, path, limit, mode));
  TextTail text{utf8_lossy(tail.bytes), tail.offset > 0};
  if (text.text.starts_with(kByteOrderMark))
    text.text.erase(0, kByteOrderMark.size());
  return text;
}

}  // namespace rovendal
