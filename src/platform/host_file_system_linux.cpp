#include "platform/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/host_copy_file.h"
#include "platform/host_errors_linux.h"
#include "platform/host_file_linux.h"
#include "platform/host_regular_open.h"
#include "platform/host_remove_tree.h"
#include "platform/host_reparse_points.h"

namespace rovendal::platform {

namespace {

constexpr int kCreateMode = 0666;

EntryType entry_type(mode_t mode) {
  if (S_ISREG(mode))
    return EntryType::file;
  if (S_ISDIR(mode))
    return EntryType::directory;
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return EntryType::device;
  return EntryType::other;
}

Metadata describe(const struct stat& info) {
  Metadata metadata;
  metadata.type = entry_type(info.st_mode);
  metadata.size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
  metadata.read_only = (info.st_mode & S_IWUSR) == 0;
  metadata.modified_unix_seconds = info.st_mtim.tv_sec;
  return metadata;
}

bool is_read_only_file(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

// The entry at `host` (where `location` maps to) as lstat, or following links stat, describes it:
// the look-up that located it has that answer already when it examined the very entry and found
// no link to follow there. Returns 0 or the errno.
int examine(const HostLocation& location, const std::string& host, bool follow_links,
            struct stat& info) {
  if (const std::optional<HostEntryState>& seen = location.entry) {
    const bool answers = !follow_links || seen->error == ENOENT ||
                         (seen->error == 0 && !S_ISLNK(seen->info.st_mode));
    if (answers) {
      info = seen->info;
      return seen->error;
    }
  }
  const int outcome = follow_links ? stat(host.c_str(), &info) : lstat(host.c_str(), &info);
  return outcome == 0 ? 0 : errno;
}

// Refuses to write to an existing read-only file, as Windows does. The host's root user would
// otherwise write it regardless of its mode.
Result<void> refuse_read_only(const HostLocation& location, const std::string& host) {
  struct stat info;
  if (examine(location, host, false, info) == 0 && is_read_only_file(info))
    return host_error(EACCES);
  return success();
}

// A host name that holds a "\\" would read as a path of several names (or an absolute one) on the
// Windows side: Windows never lists such a name, so the emulated folder does not either.
bool is_one_windows_name(std::string_view name) {
  return name != "." && name != ".." && name.find('\\') == std::string_view::npos;
}

std::string parent_of(const std::string& host_path) {
  const std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

class HostFileSystem final : public FileSystem {
 public:
  explicit HostFileSystem(const EmulatedPaths& paths) : paths_(paths) {}

  Result<Metadata> metadata(const WinPath& path, bool follow_links) override {
    ROVENDAL_ASSIGN_OR_RETURN(const HostLocation location, paths_.locate(path));
    const std::string host = location.path();
    struct stat info;
    if (const int error = examine(location, host, follow_links, info); error != 0)
      return host_error(error);
    if (follow_links)
      return with_planted_tag(describe(info), host, true);
    if (!S_ISLNK(info.st_mode))
      return with_planted_tag(describe(info), host, false);
    return describe_link(info, host);
  }

  Result<std::vector<std::string>> list_directory(const WinPath& path) override {
    ROVENDAL_ASSIGN_OR_RETURN(std::string host, paths_.to_host(path));
    DIR* dir = opendir(host.c_str());
    if (dir == nullptr)
      return last_host_error();
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (is_one_windows_name(name))
        names.emplace_back(name);
    }
    const int error = errno;
    closedir(dir);
    if (error != 0)
      return host_error(error);
    return names;
  }

  // Every mode but read_stream takes a regular file only and never waits on a pipe at the name.
  Result<std::unique_ptr<File>> open(const WinPath& path, OpenMode mode) override {
    ROVENDAL_ASSIGN_OR_RETURN(const HostLocation location, paths_.locate(path));
    const std::string host = location.path();
    int flags = 0;
    switch (mode) {
      case OpenMode::read_stream:
        return open_stream_for_reading(host);
      case OpenMode::read:
        flags = O_RDONLY;
        break;
      case OpenMode::read_no_follow:
        flags = O_RDONLY | O_NOFOLLOW;
        break;
      case OpenMode::create_new:
        flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_EXCL;
        break;
      case OpenMode::create_or_truncate:
        flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_TRUNC;
        break;
      case OpenMode::append:
        flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_APPEND;
        break;
    }
    if (mode == OpenMode::create_or_truncate || mode == OpenMode::append)
      ROVENDAL_TRY(refuse_read_only(location, host));
    ROVENDAL_ASSIGN_OR_RETURN(const int descriptor,
                              open_host_regular_file(host, flags, kCreateMode));
    return make_host_file(descriptor);
  }

  Result<void> create_directory(const WinPath& path) override {
    ROVENDAL_ASSIGN_OR_RETURN(std::string host, paths_.to_host(path));
    if (mkdir(host.c_str(), 0777) != 0)
      return last_host_error();
    return success();
  }

  Result<void> create_directories(const WinPath& path) override {
    ROVENDAL_ASSIGN_OR_RETURN(HostLocation location, paths_.locate(path));
    std::string host = location.drive_folder;
    struct stat found;
    // A folder that is already there answers at once (every start of the program makes sure of
    // the machine's standard folders); links are followed as the creation below would.
    if (examine(location, location.path(), true, found) == 0 && S_ISDIR(found.st_mode))
      return success();
    for (const std::string& name : location.names) {
      if (host.back() != '/')
        host += '/';
      host += name;
      if (mkdir(host.c_str(), 0777) == 0)
        continue;
      const int error = errno;
      struct stat info;
      if (error != EEXIST)
        return host_error(error);
      if (stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return host_error(EEXIST);
    }
    struct stat info;
    if (stat(host.c_str(), &info) != 0)
      return last_host_error();  // the drive itself
    return success();
  }

  Result<void> rename(const WinPath& from, const WinPath& to) override {
    ROVENDAL_ASSIGN_OR_RETURN(std::string host_from, paths_.to_host(from));
    ROVENDAL_ASSIGN_OR_RETURN(const HostLocation location_to, paths_.locate(to));
    std::string host_to = location_to.path();
    if (host_to == host_from && to.file_name()) {
      // Only the letter case changes: Windows renames the entry to the name as given.
      host_to = parent_of(host_to) + "/" + *to.file_name();
    } else {
      struct stat info;
      if (examine(location_to, host_to, false, info) == 0 &&
          (is_read_only_file(info) || S_ISDIR(info.st_mode))) {
        return host_error(EACCES);  // Windows replaces neither read-only files nor folders
      }
    }
    if (::rename(host_from.c_str(), host_to.c_str()) != 0)
      return last_host_error();
    return success();
  }

  Result<void> remove_file(const WinPath& path) override {
    ROVENDAL_ASSIGN_OR_RETURN(std::string host, paths_.to_host(path));
    if (unlink(host.c_str()) != 0)
      return last_host_error();
    return success();
  }

  Result<void> remove_directory(const WinPath& path) override {
    ROVENDAL_ASSIGN_OR_RETURN(const HostLocation location, paths_.locate(path));
    const std::string host = location.path();
    struct stat info;
    if (const int error = examine(location, host, false, info); error != 0)
      return host_error(error);
    const int outcome = S_ISLNK(info.st_mode) ? unlink(host.c_str()) : rmdir(host.c_str());
    if (outcome != 0)
      return last_host_error();
    return success();
  }

  Result<void> remove_tree(const WinPath& path) override {
    ROVENDAL_ASSIGN_OR_RETURN(std::string host, paths_.to_host(path));
    return remove_host_tree(host);
  }

  Result<void> copy_file(const WinPath& from, const WinPath& to) override {
    ROVENDAL_ASSIGN_OR_RETURN(std::string host_from, paths_.to_host(from));
    ROVENDAL_ASSIGN_OR_RETURN(const HostLocation location_to, paths_.locate(to));
    const std::string host_to = location_to.path();
    ROVENDAL_TRY(refuse_read_only(location_to, host_to));
    return copy_host_file(host_from, host_to);
  }

  Result<WinPath> canonicalize(const WinPath& path) override {
    ROVENDAL_ASSIGN_OR_RETURN(std::string host, paths_.to_host(path));
    char resolved[PATH_MAX];
    if (realpath(host.c_str(), resolved) == nullptr)
      return last_host_error();
    return WinPath("\\\\?\\" + paths_.to_windows(resolved).text());
  }

  Result<void> create_link(const WinPath& target, const WinPath& link, bool directory) override {
    ROVENDAL_ASSIGN_OR_RETURN(std::string host_link, paths_.to_host(link));
    ROVENDAL_ASSIGN_OR_RETURN(std::string host_target, link_target_text(target));
    while (host_target.size() > 1 && host_target.back() == '/')
      host_target.pop_back();
    if (directory)
      host_target += '/';
    else if (host_target == "/")
      host_target = "/.";
    if (symlink(host_target.c_str(), host_link.c_str()) != 0)
      return last_host_error();
    return success();
  }

  Result<void> set_read_only(const WinPath& path, bool read_only) override {
    ROVENDAL_ASSIGN_OR_RETURN(const HostLocation location, paths_.locate(path));
    const std::string host = location.path();
    struct stat info;
    if (const int error = examine(location, host, true, info); error != 0)
      return host_error(error);
    mode_t mode = info.st_mode & 07777;
    mode = read_only ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
    if (chmod(host.c_str(), mode) != 0)
      return last_host_error();
    return success();
  }

  Result<std::unique_ptr<File>> try_lock_file(const WinPath& path) override {
    ROVENDAL_ASSIGN_OR_RETURN(const HostLocation location, paths_.locate(path));
    const std::string host = location.path();
    ROVENDAL_TRY(refuse_read_only(location, host));
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      ROVENDAL_ASSIGN_OR_RETURN(
          const int descriptor,
          open_host_regular_file(host, O_RDWR | O_CREAT | O_NOFOLLOW, kCreateMode));
      std::unique_ptr<File> file = make_host_file(descriptor);
      if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
          return std::unique_ptr<File>();
        return last_host_error();
      }
      // The lock counts only if the file is still the one at the path.
      struct stat locked, current;
      if (fstat(descriptor, &locked) != 0)
        return last_host_error();
      if (lstat(host.c_str(), &current) != 0 || locked.st_dev != current.st_dev ||
          locked.st_ino != current.st_ino) {
        continue;
      }
      // Only a file left with content is emptied. ext4 writes out at close what follows a
      // truncation, so truncating an empty file would cost each lock a disk write (and the
      // freeing of that block when the lock file goes) for content that is never read from disk.
      if (locked.st_size != 0 && ftruncate(descriptor, 0) != 0)
        return last_host_error();
      return file;
    }
    return host_error(EAGAIN);
  }

  Result<bool> is_file_locked(const WinPath& path) override {
    ROVENDAL_ASSIGN_OR_RETURN(std::string host, paths_.to_host(path));
    Result<int> opened = open_host_regular_file(host, O_RDONLY | O_NOFOLLOW);
    if (!opened.ok()) {
      if (opened.error().has_kind(ErrorKind::not_found) || opened.error().os_code() == EINVAL ||
          opened.error().os_code() == EISDIR || opened.error().os_code() == ELOOP)
        return false;
      return std::move(opened).error();
    }
    const int descriptor = *opened;
    // A shared lock conflicts with the exclusive one of try_lock_file and is let go at close.
    const bool locked = flock(descriptor, LOCK_SH | LOCK_NB) != 0;
    const int error = errno;
    ::close(descriptor);
    if (locked && error != EWOULDBLOCK)
      return host_error(error);
    return locked;
  }

  Result<void> sync_directory(const WinPath& path) override {
    ROVENDAL_ASSIGN_OR_RETURN(std::string host, paths_.to_host(path));
    const int descriptor = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
      return last_host_error();
    const int outcome = fsync(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (outcome != 0)
      return host_error(error);
    return success();
  }

 private:
  static Result<Metadata> with_planted_tag(Metadata metadata, const std::string& host,
                                           bool follow_links) {
    if (std::optional<std::uint32_t> tag = planted_reparse_tag(host, follow_links)) {
      metadata.is_reparse_point = true;
      metadata.reparse_tag = *tag;
    }
    return metadata;
  }

  // A link's own metadata: a reparse point, a folder when it is a junction or leads to one.
  static Metadata describe_link(const struct stat& link_info, const std::string& host) {
    Metadata metadata = describe(link_info);
    metadata.is_reparse_point = true;
    metadata.reparse_tag = host_link_reparse_tag(host);
    metadata.size = 0;
    struct stat target;
    const bool leads_to_folder = stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    metadata.type = metadata.reparse_tag == kReparseTagMountPoint || leads_to_folder
                        ? EntryType::directory
                        : EntryType::file;
    metadata.read_only = false;
    return metadata;
  }

  // Whatever can be read at the name, links followed, a pipe included (waiting for its writer).
  static Result<std::unique_ptr<File>> open_stream_for_reading(const std::string& host) {
    const int descriptor = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
      return last_host_error();
    struct stat info;
    if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
      const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
      ::close(descriptor);
      return host_error(error);
    }
    return make_host_file(descriptor);
  }

  // A relative target stays relative (separators turned to "/"); any other is mapped to the
  // host path it names.
  Result<std::string> link_target_text(const WinPath& target) const {
    if (target.prefix_kind() == WinPath::PrefixKind::none && !target.has_root()) {
      std::string text = target.text();
      for (char& c : text) {
        if (c == '\\')
          c = '/';
      }
      return text;
    }
    return paths_.to_host(target);
  }

  const EmulatedPaths& paths_;
};

}  // namespace

std::unique_ptr<FileSystem> make_host_file_system(const EmulatedPaths& paths) {
  return std::make_unique<HostFileSystem>(paths);
}

}  // namespace rovendal::platform
