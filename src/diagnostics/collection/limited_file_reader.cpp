/*
 * Reads a whole file of bounded size in pieces of up to 64 KiB. open() opens it without following
 * a link, refuses it when its size is over the limit, and reads the first piece. Each next() hands
 * on the held piece, then reads another until end of file or the limit. left_ counts the bytes
 * still allowed, so a file that grows after the size check is cut at the limit.
 */
#include "diagnostics/collection/limited_file_reader.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.h"
#include "files/file_chunks.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::uint64_t kPieceBytes = 64 * 1024;

}  // namespace

Result<std::unique_ptr<platform::File>> open_file_no_follow(platform::FileSystem& files,
                                                            const platform::WinPath& path) {
  Result<std::unique_ptr<platform::File>> opened =
      files.open(path, platform::OpenMode::read_no_follow);
  if (opened.ok())
    return opened;
  Error error(fmt::format("open {}", utf8_lossy(path.text())));
  error.caused_by(std::move(opened).error());
  return error;
}

Result<LimitedFileReader> LimitedFileReader::open(platform::FileSystem& files,
                                                  const platform::WinPath& path,
                                                  std::uint64_t limit) {
  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<platform::File> file, open_file_no_follow(files, path));
  ROVENDAL_ASSIGN_OR_RETURN(std::uint64_t size, file->size());
  if (size > limit)
    return Error(fmt::format("file is larger than {} bytes", limit));
  ROVENDAL_ASSIGN_OR_RETURN(std::string first, read_up_to(*file, std::min(limit, kPieceBytes)));
  // An empty first piece means end of file, so left_ becomes 0 and nothing more is read.
  // Otherwise, for example, a 100 KiB limit with a 64 KiB first piece leaves 36 KiB.
  const std::uint64_t left = first.empty() ? 0 : limit - first.size();
  return LimitedFileReader(std::move(file), left, std::move(first));
}

Result<bool> LimitedFileReader::next(std::string& bytes) {
  if (piece_.empty() && left_ > 0) {
    ROVENDAL_ASSIGN_OR_RETURN(piece_, read_up_to(*file_, std::min(left_, kPieceBytes)));
    left_ = piece_.empty() ? 0 : left_ - piece_.size();
  }
  if (piece_.empty()) {
    // At the end the file object is released, so it is not held while the reader lives on.
    file_.reset();
    return false;
  }
  bytes.append(piece_);
  piece_.clear();
  return true;
}

}  // namespace rovendal::diagnostics
