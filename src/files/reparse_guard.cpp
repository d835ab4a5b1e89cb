/*
 * Walks a path from its prefix outward and refuses it at the first entry that is a reparse point,
 * examining each entry itself rather than its target. The walk stops with success at the first
 * missing entry.
 */
#include "files/reparse_guard.h"

#include <string>
#include <vector>

#include "base/utf8.h"

namespace rovendal {

namespace {

// The growing paths to examine: the prefix alone, the prefix with its root, then each component.
std::vector<std::string> leading_paths(const platform::WinPath& path) {
  std::vector<std::string> steps;
  std::string growing = path.prefix();
  if (!growing.empty())
    steps.push_back(growing);
  if (path.has_root()) {
    growing += '\\';
    steps.push_back(growing);
  }
  for (const std::string& component : path.components()) {
    // A separator is added only where one is missing: "C:" and "C:\" are followed by
    // "C:\ProgramData", then "C:\ProgramData\RovendalInstaller".
    if (!growing.empty() && growing.back() != '\\')
      growing += '\\';
    growing += component;
    steps.push_back(growing);
  }
  return steps;
}

}  // namespace

Result<void> ensure_no_reparse_points(platform::FileSystem& files, const platform::WinPath& path) {
  for (const std::string& step : leading_paths(path)) {
    auto metadata = files.metadata(platform::WinPath(step), false);
    if (!metadata.ok()) {
      // Nothing below a missing entry can exist, so there is nothing further to examine.
      if (metadata.error().kind() == ErrorKind::not_found)
        return success();
      return std::move(metadata).error();
    }
    if (metadata->is_reparse_point) {
      return Error("Refusing to use a reparse point in an elevated install path: " +
                   utf8_lossy(step));
    }
  }
  return success();
}

}  // namespace rovendal
