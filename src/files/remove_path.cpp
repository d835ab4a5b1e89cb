#include "files/remove_path.h"

namespace rovendal {

Result<void> remove_path(platform::FileSystem& files, const platform::WinPath& path) {
  auto metadata = files.metadata(path, false);
  if (!metadata.ok()) {
    if (metadata.error().kind() == ErrorKind::not_found)
      return success();
    return std::move(metadata).error();
  }
  const bool is_directory = metadata->type == platform::EntryType::directory;
  if (metadata->is_reparse_point) {
    // A folder that only carries a reparse point of another kind (a cloud placeholder, say) is a
    // real, empty folder; links and junctions are removed as entries of their own.
    if (is_directory && !platform::is_name_surrogate(metadata->reparse_tag)) {
      return files.remove_directory(path);
    }
    return files.remove_file(path);
  }
  if (is_directory)
    return files.remove_tree(path);
  return files.remove_file(path);
}

}  // namespace rovendal
