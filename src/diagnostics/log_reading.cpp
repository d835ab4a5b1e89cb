/*
 * Reads log tails through tracker::read_text_tail in read_no_follow mode. A path is classed as a
 * file or a folder by the type its metadata reports, and a path whose metadata cannot be read
 * counts as neither.
 */
#include "diagnostics/log_reading.h"

namespace rovendal::diagnostics {

Result<tracker::TextTail> read_log_tail(platform::FileSystem& files, const platform::WinPath& path,
                                        std::uint64_t limit) {
  return tracker::read_text_tail(files, path, limit, platform::OpenMode::read_no_follow);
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
