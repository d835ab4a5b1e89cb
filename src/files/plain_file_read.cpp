/*
 * Opens a name as a plain file without following a link and takes its size from that same handle,
 * then either reads a bounded prefix or hands the handle to a piece reader. open_plain_file
 * separates a failed open (opened false) from a failed size (opened true, no file);
 * read_plain_file examines the name only after a failed open, to tell missing, link and non-file
 * apart.
 */
#include "files/plain_file_read.h"

namespace rovendal {

namespace {

// A failure after the open: of the size or the read.
PlainFileRead failed(Error error) {
  PlainFileRead read;
  read.outcome = PlainFileRead::Outcome::failed;
  read.error = std::move(error);
  // Set because this helper is used only once the open has succeeded.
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
  // An open that already says not_found needs no second look at the name.
  if (open_error.has_kind(ErrorKind::not_found))
    return open_failed(Outcome::missing, std::move(open_error));
  // The name is read without following links, so a link reports itself rather than its target.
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
  // A regular file at its own name that still refused the open stays a plain failure carrying the
  // open's error.
  return open_failed(Outcome::failed, std::move(open_error));
}

}  // namespace

OpenedPlainFile open_plain_file(platform::FileSystem& files, const platform::WinPath& path) {
  OpenedPlainFile opened;
  auto file = files.open(path, platform::OpenMode::read_no_follow);
  if (!file.ok()) {
    opened.error = std::move(file).error();
    return opened;
  }
  opened.opened = true;
  auto size = (*file)->size();
  if (!size.ok()) {
    opened.error = std::move(size).error();
    return opened;
  }
  opened.size = *size;
  opened.file = std::move(file).value();
  return opened;
}

PlainFileRead read_plain_file(platform::FileSystem& files, const platform::WinPath& path,
                              std::uint64_t read_limit) {
  OpenedPlainFile opened = open_plain_file(files, path);
  if (!opened.opened)
    return classify_open_failure(files, path, std::move(*opened.error));
  // Opened but with no file means the size failed, so the error is the size's, not the open's.
  if (!opened.file)
    return failed(std::move(*opened.error));

  PlainFileRead read;
  read.size = opened.size;
  // The read stops at `read_limit`; `size` comes from the handle, so a caller can compare the two
  // to see whether the file was longer.
  auto bytes = read_up_to(*opened.file, read_limit);
  if (!bytes.ok())
    return failed(std::move(bytes).error());
  read.bytes = std::move(bytes).value();
  (void)opened.file->close();
  read.outcome = PlainFileRead::Outcome::bytes;
  read.opened = true;
  return read;
}

Result<FilePieces> open_plain_file_pieces(platform::FileSystem& files,
                                          const platform::WinPath& path, std::uint64_t limit,
                                          const std::function<Error()>& too_large) {
  OpenedPlainFile opened = open_plain_file(files, path);
  if (!opened.opened)
    return open_failure(path, std::move(*opened.error));
  if (!opened.file)
    return std::move(*opened.error);
  // The check uses the size taken on the open handle, before any piece is read.
  if (opened.size > limit)
    return too_large();
  return FilePieces::start(std::move(opened.file), limit);
}

}  // namespace rovendal
