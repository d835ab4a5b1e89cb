/*
 * Deletes folder trees through descriptors relative to their parent. remove_entry_at first tries
 * to unlink an entry as a file. When that is refused for a folder, it opens the folder without
 * following links, empties it through empty_folder and removes it. The two functions recurse into
 * each other, one level per folder depth, and stop at the first failure.
 */
#include "platform/host_remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host_errors_linux.h"

namespace rovendal::platform {

namespace {

Result<void> remove_entry_at(int parent, const std::string& name);

// Deletes everything inside the folder open as `folder` (the descriptor is consumed).
Result<void> empty_folder(int folder) {
  DIR* dir = fdopendir(folder);
  if (dir == nullptr) {
    const int error = errno;
    ::close(folder);
    return host_error(error);
  }
  // Names are gathered before any deletion, since deleting while the stream is read may make it
  // skip or repeat entries.
  std::vector<std::string> names;
  // errno is cleared because readdir returns null both at the end and on error, and only errno
  // tells the two apart.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  const int read_error = errno;
  Result<void> outcome = success();
  if (read_error != 0)
    outcome = host_error(read_error);
  for (const std::string& name : names) {
    if (!outcome.ok())
      break;
    outcome = remove_entry_at(dirfd(dir), name);
  }
  // closedir also closes `folder`, which fdopendir took over.
  closedir(dir);
  return outcome;
}

Result<void> remove_entry_at(int parent, const std::string& name) {
  // ENOENT counts as done, since the entry is already gone.
  if (unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT)
    return success();
  // Linux answers EISDIR when unlinking a folder, and POSIX allows EPERM for the same case.
  if (errno != EISDIR && errno != EPERM)
    return last_host_error();
  const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0)
    return last_host_error();
  if (Result<void> emptied = empty_folder(folder); !emptied.ok())
    return emptied;
  if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    return last_host_error();
  }
  return success();
}

}  // namespace

Result<void> remove_host_tree(const std::string& host_path) {
  std::string parent_path = ".";
  std::string name = host_path;
  const std::size_t slash = host_path.find_last_of('/');
  if (slash != std::string::npos) {
    // "/a/b" gives parent "/a" and name "b", "/x" gives parent "/", and a path without a slash is
    // taken from "."; a trailing slash leaves an empty name, which fails with EINVAL.
    parent_path = slash == 0 ? "/" : host_path.substr(0, slash);
    name = host_path.substr(slash + 1);
  }
  if (name.empty() || name == "." || name == "..")
    return host_error(EINVAL);
  const int parent = open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0)
    return last_host_error();
  struct stat info;
  Result<void> outcome = success();
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    outcome = last_host_error();
  } else if (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode)) {
    outcome = host_error(ENOTDIR);
  } else {
    outcome = remove_entry_at(parent, name);
  }
  ::close(parent);
  return outcome;
}

Result<void> empty_host_folder(const std::string& host_path) {
  const int folder = open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0)
    return last_host_error();
  return empty_folder(folder);
}

}  // namespace rovendal::platform
