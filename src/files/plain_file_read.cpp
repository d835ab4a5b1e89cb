#include "files/plain_file_read.h"

#include <algorithm>
#include <vector>

namespace rovendal {

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;

PlainFileRead failed(Error error) {
  PlainFileRead read;
  read.outcome = PlainFileRead::Outcome::failed;
  read.error = std::move(error);
  return read;
}

PlainFileRead outcome_only(PlainFileRead::Outcome outcome) {
  PlainFileRead read;
  read.outcome = outcome;
  return read;
}

// Why the entry at `path` could not be opened as a plain file.
PlainFileRead classify_open_failure(platform::FileSystem& files, const platform::WinPath& path,
                                    Error open_error) {
  if (open_error.has_kind(ErrorKind::not_found))
    return outcome_only(PlainFileRead::Outcome::missing);
  auto metadata = files.metadata(path, /*follow_links=*/false);
  if (!metadata.ok()) {
    if (metadata.error().has_kind(ErrorKind::not_found))
      return outcome_only(PlainFileRead::Outcome::missing);
    return failed(std::move(open_error));
  }
  if (metadata->is_reparse_point)
    return outcome_only(PlainFileRead::Outcome::link);
  if (metadata->type != platform::EntryType::file)
    return outcome_only(PlainFileRead::Outcome::not_a_file);
  return failed(std::move(open_error));
}

}  // namespace

PlainFileRead read_plain_file(platform::FileSystem& files, const platform::WinPath& path,
                              std::uint64_t read_limit) {
  auto opened = files.open(path, platform::OpenMode::read_no_follow);
  if (!opened.ok())
    return classify_open_failure(files, path, std::move(opened).error());
  std::unique_ptr<platform::File> file = std::move(opened).value();

  PlainFileRead read;
  auto size = file->size();
  if (!size.ok())
    return failed(std::move(size).error());
  read.size = *size;

  std::vector<std::byte> buffer(kReadChunk);
  while (read.bytes.size() < read_limit) {
    const std::uint64_t wanted =
        std::min<std::uint64_t>(buffer.size(), read_limit - read.bytes.size());
    auto count = file->read(std::span(buffer.data(), static_cast<std::size_t>(wanted)));
    if (!count.ok())
      return failed(std::move(count).error());
    if (*count == 0)
      break;
    read.bytes.append(reinterpret_cast<const char*>(buffer.data()), *count);
  }
  (void)file->close();
  read.outcome = PlainFileRead::Outcome::bytes;
  return read;
}

}  // namespace rovendal
