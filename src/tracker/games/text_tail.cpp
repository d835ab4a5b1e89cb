#include "tracker/games/text_tail.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "files/file_chunks.h"

namespace rovendal::tracker {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Result<TextTail> read_text_tail(platform::FileSystem& files, const platform::WinPath& path,
                                std::uint64_t limit, platform::OpenMode mode) {
  Result<std::unique_ptr<platform::File>> opened = files.open(path, mode);
  if (!opened.ok()) {
    Error error(fmt::format("open {}", utf8_lossy(path.text())));
    error.caused_by(std::move(opened).error());
    return error;
  }
  platform::File& file = **opened;

  // A size that cannot be told is read from the start. A file that changes size after this reads
  // what is there from the chosen start, never more than `limit` bytes.
  TextTail tail;
  Result<std::uint64_t> size = file.size();
  if (size.ok() && *size > limit) {
    ROVENDAL_TRY(file.seek(*size - limit));
    tail.truncated = true;
  }
  ROVENDAL_ASSIGN_OR_RETURN(std::string bytes, read_up_to(file, limit));

  tail.text = utf8_lossy(bytes);
  if (tail.text.starts_with(kByteOrderMark))
    tail.text.erase(0, kByteOrderMark.size());
  return tail;
}

}  // namespace rovendal::tracker
