/*
 * Reads a whole small file under a size cap. The entry's metadata is checked first, then the file
 * is opened once and read to at most one byte past the cap, so that a file that grew after the
 * check is still caught. With links refused, the opened handle's size must also match the size
 * checked. read_text_file_capped is read_file_capped followed by a UTF-8 check.
 */
#include "files/capped_read.h"

#include "base/utf8.h"
#include "files/file_chunks.h"
#include "files/plain_file_read.h"

namespace rovendal {

Result<std::string> read_file_capped(platform::FileSystem& files, const platform::WinPath& path,
                                     std::uint64_t cap, LinkHandling links) {
  const bool follow = links == LinkHandling::follow;
  ROVENDAL_ASSIGN_OR_RETURN(const platform::Metadata metadata, files.metadata(path, follow));
  const auto refused = [&path] {
    return Error("File is missing or exceeds the allowed size: " + utf8_lossy(path.text()));
  };
  // A name-surrogate reparse point that remains after the metadata call is still a link, and it is
  // refused under either link handling.
  const bool still_a_link =
      metadata.is_reparse_point && platform::is_name_surrogate(metadata.reparse_tag);
  if (metadata.type == platform::EntryType::directory || metadata.size > cap || still_a_link)
    return refused();
  // With links refused, any reparse point or any entry that is not a regular file fails.
  if (!follow && (metadata.is_reparse_point || metadata.type != platform::EntryType::file))
    return refused();
  std::unique_ptr<platform::File> file;
  if (follow) {
    ROVENDAL_ASSIGN_OR_RETURN(file, files.open(path, platform::OpenMode::read));
  } else {
    OpenedPlainFile opened = open_plain_file(files, path);
    if (!opened.file)
      return std::move(*opened.error);
    // Whatever was opened must still be the file examined above, not one swapped in since.
    if (opened.size != metadata.size) {
      (void)opened.file->close();
      return refused();
    }
    file = std::move(opened.file);
  }
  // One byte past the cap is enough to tell that the file grew after the size check.
  const std::uint64_t limit = cap == UINT64_MAX ? cap : cap + 1;
  auto content = read_up_to(*file, limit);
  (void)file->close();
  if (!content.ok())
    return std::move(content).error();
  // With a cap of 100, the limit is 101: a file that grew to 150 bytes gives 101 bytes here and is
  // refused, while one of 100 bytes passes.
  if (content->size() > cap) {
    return Error("File exceeds the allowed size: " + utf8_lossy(path.text()));
  }
  return std::move(content).value();
}

Result<std::string> read_text_file_capped(platform::FileSystem& files,
                                          const platform::WinPath& path, std::uint64_t cap) {
  ROVENDAL_ASSIGN_OR_RETURN(std::string content, read_file_capped(files, path, cap));
  if (!is_valid_utf8(content)) {
    return Error("stream did not contain valid UTF-8", ErrorKind::invalid_data);
  }
  return content;
}

}  // namespace rovendal
