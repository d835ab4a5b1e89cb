/*
 * Reads an open file in bounded amounts. read_up_to repeats reads of at most 64 KiB into a string
 * until it reaches the limit or the end of the file. FilePieces builds on it: it reads the first
 * piece when it starts, reads each later piece on demand, and keeps count of the bytes still
 * allowed. An open that fails is wrapped with the path.
 */
#include "files/file_chunks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include <fmt/format.h>

#include "base/utf8.h"

namespace rovendal {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

std::size_t next_chunk(std::uint64_t remaining) {
  // For example, a limit of 100 KiB with 64 KiB already read asks for 36 KiB next, so a read never
  // goes past the limit.
  return static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunkSize));
}

}  // namespace

Result<std::string> read_up_to(platform::File& file, std::uint64_t limit) {
  std::string bytes;
  std::array<std::byte, kChunkSize> buffer;
  while (bytes.size() < limit) {
    ROVENDAL_ASSIGN_OR_RETURN(
        std::size_t got, file.read(std::span(buffer.data(), next_chunk(limit - bytes.size()))));
    // A read of zero bytes is the end of the file.
    if (got == 0)
      break;
    bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
  }
  return bytes;
}

Error open_failure(const platform::WinPath& path, Error cause) {
  Error error(fmt::format("open {}", utf8_lossy(path.text())));
  error.caused_by(std::move(cause));
  return error;
}

Result<std::unique_ptr<platform::File>> open_for_reading(platform::FileSystem& files,
                                                         const platform::WinPath& path,
                                                         platform::OpenMode mode) {
  Result<std::unique_ptr<platform::File>> opened = files.open(path, mode);
  if (!opened.ok())
    return open_failure(path, std::move(opened).error());
  return opened;
}

Result<FilePieces> FilePieces::start(std::unique_ptr<platform::File> file, std::uint64_t limit,
                                     std::uint64_t first_piece_bytes) {
  ROVENDAL_ASSIGN_OR_RETURN(std::string first,
                            read_up_to(*file, std::min(limit, first_piece_bytes)));
  // An empty first piece means the end of the file, so nothing more is read; otherwise a limit of
  // 100 with a first piece of 64 leaves 36.
  const std::uint64_t left = first.empty() ? 0 : limit - first.size();
  return FilePieces(std::move(file), left, std::move(first));
}

Result<bool> FilePieces::next(std::string& bytes) {
  if (piece_.empty() && left_ > 0) {
    ROVENDAL_ASSIGN_OR_RETURN(piece_, read_up_to(*file_, std::min(left_, kFilePieceBytes)));
    left_ = piece_.empty() ? 0 : left_ - piece_.size();
  }
  if (piece_.empty()) {
    // The file is released at the end, so that later calls keep answering false without touching
    // it.
    file_.reset();
    return false;
  }
  bytes.append(piece_);
  piece_.clear();
  return true;
}

}  // namespace rovendal
