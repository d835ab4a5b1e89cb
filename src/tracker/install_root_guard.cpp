/*
 * Decides whether a folder lies at or below kTrackerFolder by comparing path_compare_key forms,
 * and only then requires it to have no reparse points; any other folder passes.
 */
#include "tracker/install_root_guard.h"

#include "files/path_rules.h"
#include "files/reparse_guard.h"
#include "releases/install_location_rules.h"

namespace rovendal::tracker {

Result<void> guard_install_root(platform::FileSystem& files, const platform::WinPath& folder) {
  const std::string root_key = path_compare_key(kTrackerFolder);
  const std::string key = path_compare_key(folder.text());
  // A key that only starts with the root key, such as the root followed by "2", counts as outside,
  // because the next character must be a backslash.
  const bool inside = key == root_key || (key.size() > root_key.size() &&
                                          key.compare(0, root_key.size(), root_key) == 0 &&
                                          key[root_key.size()] == '\\');
  if (!inside)
    return success();
  return ensure_no_reparse_points(files, folder);
}

}  // namespace rovendal::tracker
