/*
 * Reads the last `limit` bytes of a file, plus its first `start_bytes` when the tail skips them.
 * FileTailReader::open finds the file's size, reads the start before seeking into the tail, and
 * hands the handle to FilePieces. read_file_tail drains that reader into one string, and
 * read_text_tail turns the result into UTF-8 text.
 */
#include "files/file_tail.h"

#include <algorithm>

#include "base/utf8.h"

namespace rovendal {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Result<FileTailReader> FileTailReader::open(platform::FileSystem& files,
                                            const platform::WinPath& path, std::uint64_t limit,
                                            platform::OpenMode mode, std::uint64_t start_bytes) {
  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<platform::File> file,
                            open_for_reading(files, path, mode));
  std::uint64_t offset = 0;
  std::string start;
  Result<std::uint64_t> size = file->size();
  // When the size cannot be read, offset stays 0 and reading begins at the start, still capped at
  // `limit`. For example, a 10 MiB file with a 1 MiB limit reads its start at 0 and then seeks to
  // 9 MiB.
  if (size.ok() && *size > limit) {
    if (start_bytes > 0) {
      // The start must be read before the seek, because after it the handle is already past those
      // bytes.
      ROVENDAL_ASSIGN_OR_RETURN(start, read_up_to(*file, start_bytes));
    }
    offset = *size - limit;
    ROVENDAL_TRY(file->seek(offset));
  }
  // A tail from the file's start holds the start itself: its first piece must reach that far.
  ROVENDAL_ASSIGN_OR_RETURN(
      FilePieces pieces,
      FilePieces::start(std::move(file), limit, std::max(kFilePieceBytes, start_bytes)));
  // When the tail begins at 0 it already holds the start, so the start is cut from the first piece
  // instead of being read a second time.
  if (offset == 0)
    start = pieces.first_piece().substr(0, start_bytes);
  // A 500-byte file with a 1 KiB limit gives 500; when the size is unknown, `limit` is only a
  // ceiling.
  const std::uint64_t length = size.ok() ? std::min(*size, limit) : limit;
  return FileTailReader(std::move(pieces), offset, length, std::move(start));
}

Result<FileTail> read_file_tail(platform::FileSystem& files, const platform::WinPath& path,
                                std::uint64_t limit, platform::OpenMode mode,
                                std::uint64_t start_bytes) {
  ROVENDAL_ASSIGN_OR_RETURN(FileTailReader reader,
                            FileTailReader::open(files, path, limit, mode, start_bytes));
  FileTail tail{"", reader.offset(), reader.start()};
  ROVENDAL_TRY(read_remaining(reader, tail.bytes));
  return tail;
}

Result<TextTail> read_text_tail(platform::FileSystem& files, const platform::WinPath& path,
                                std::uint64_t limit, platform::OpenMode mode) {
  ROVENDAL_ASSIGN_OR_RETURN(FileTail tail, read_file_tail(files, path, limit, mode));
  // `truncated` means only that the tail skipped bytes at the start of the file.
  TextTail text{utf8_lossy(tail.bytes), tail.offset > 0};
  if (text.text.starts_with(kByteOrderMark))
    text.text.erase(0, kByteOrderMark.size());
  return text;
}

}  // namespace rovendal
