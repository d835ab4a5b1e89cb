#include "files/plain_file_read.h"

#include "files/file_chunks.h"

namespace rovendal {

namespace {

// A failure after the open: of the size or the read.
PlainFileRead failed(Error error) {
  PlainFileRead read;
  read.outcome = PlainFileRead::Outcome::failed;
  read.error = std::move(error);
  read.opened = true;
  return read;
}

PlainFileRead open_failed(PlainFileRead::Outcome outcome, Error open_error) {
  PlainFileRead read;
  read.outcome = outcome;
  read.error = std::move(open_error);
  return read;
}

// Why the entry at `path` could not be opened as a plain file.
PlainFileRead classify_open_failure(platform::FileSystem& files, const platform::WinPath& path,
                                    Error open_error) {
  using Outcome = PlainFileRead::Outcome;
  if (open_error.has_kind(ErrorKind::not_found))
    return open_failed(Outcome::missing, std::move(open_error));
  auto metadata = files.metadata(path, /*follow_links=*/false);
  if (!metadata.ok()) {
    if (metadata.error().has_kind(ErrorKind::not_found))
      return open_failed(Outcome::missing, std::move(open_error));
    return open_failed(Outcome::failed, std::move(open_error));
  }
  if (metadata->is_reparse_point)
    return open_failed(Outcome::link, std::move(open_error));
  if (metadata->type != platform::EntryType::file)
    return open_failed(Outcome::not_a_file, std::move(open_error));
  return open_failed(Outcome::failed, std::move(open_error));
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

  auto bytes = read_up_to(*file, read_limit);
  if (!bytes.ok())
    return failed(std::move(bytes).error());
  read.bytes = std::move(bytes).value();
  (void)file->close();
  read.outcome = PlainFileRead::Outcome::bytes;
  read.opened = true;
  return read;
}

}  // namespace rovendal
