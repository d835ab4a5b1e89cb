#include "diagnostics/collection/log_reading.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "diagnostics/collection/log_text.h"
#include "files/file_chunks.h"

namespace rovendal::diagnostics {

namespace {

// Enough of a file's start to hold a UTF-16 byte-order mark (and tell it from UTF-32's).
constexpr std::uint64_t kFileStartBytes = 4;

}  // namespace

Result<tracker::TextTail> read_log_tail(platform::FileSystem& files, const platform::WinPath& path,
                                        std::uint64_t limit) {
  Result<std::unique_ptr<platform::File>> opened =
      files.open(path, platform::OpenMode::read_no_follow);
  if (!opened.ok()) {
    Error error(fmt::format("open {}", utf8_lossy(path.text())));
    error.caused_by(std::move(opened).error());
    return error;
  }
  platform::File& file = **opened;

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
  ROVENDAL_ASSIGN_OR_RETURN(std::string bytes, read_up_to(file, limit));
  if (offset == 0)
    file_start = bytes.substr(0, kFileStartBytes);

  tracker::TextTail tail;
  tail.truncated = offset > 0;
  tail.text = log_text(bytes, offset, detect_log_encoding(file_start, bytes, offset));
  return tail;
}

bool is_regular_file(platform::FileSystem& files, const platform::WinPath& path) {
  Result<platform::Metadata> metadata = files.metadata(path, true);
  return metadata.ok() && metadata->type == platform::EntryType::file;
}

bool is_folder(platform::FileSystem& files, const platform::WinPath& path) {
  Result<platform::Metadata> metadata = files.metadata(path, true);
  return metadata.ok() && metadata->type == platform::EntryType::directory;
}

}  // namespace rovendal::diagnostics
