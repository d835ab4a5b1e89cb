/*
 * Implements the whole-file helpers over raw POSIX descriptors: reads loop to end of file, writes
 * loop over short writes and EINTR, and each descriptor opened here is closed before returning.
 * replace_host_file builds on write_durably by writing a uniquely named temporary beside the
 * target, syncing it, renaming it over the target and then syncing the folder. HostFileLock keeps
 * its flock through the descriptor it owns, and a move hands that descriptor over.
 */
#include "platform/host_file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/host_errors_linux.h"

namespace rovendal::platform {

namespace {

// write may accept fewer bytes than asked, so this loops until every byte is out. EINTR retries
// the same slice; any other error returns at once, and part of the content may already be written.
Result<void> write_all(int descriptor, std::string_view content) {
  while (!content.empty()) {
    const ssize_t count = write(descriptor, content.data(), content.size());
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return last_host_error();
    }
    content.remove_prefix(static_cast<std::size_t>(count));
  }
  return success();
}

Result<void> write_durably(const std::string& path, std::string_view content) {
  const int descriptor =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0)
    return last_host_error();
  Result<void> outcome = write_all(descriptor, content);
  // Only a fully written file is flushed, and a close failure is kept only when nothing failed
  // earlier, so the first error is the one reported.
  if (outcome.ok() && fsync(descriptor) != 0)
    outcome = last_host_error();
  if (close(descriptor) != 0 && outcome.ok())
    outcome = last_host_error();
  return outcome;
}

// Examples: "a/b/c" gives "a/b", "/c" gives "/", and "c" gives "." for the current folder.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Result<std::string> read_host_file(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return last_host_error();
  std::string content;
  char buffer[8192];
  while (true) {
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count == 0)
      break;
    if (count < 0) {
      if (errno == EINTR)
        continue;
      // errno is saved first because close may overwrite it.
      const int error = errno;
      close(descriptor);
      return host_error(error);
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
  close(descriptor);
  return content;
}

Result<void> replace_host_file(const std::string& path, std::string_view content) {
  // The pid and this per-process counter give concurrent callers distinct temporaries, for example
  // "x.tmp-4121-0" and then "x.tmp-4121-1".
  static std::atomic<unsigned> counter{0};
  const std::string temporary =
      path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  if (Result<void> written = write_durably(temporary, content); !written.ok()) {
    unlink(temporary.c_str());
    return written;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return host_error(error);
  }
  // Flushing the folder makes the rename itself durable. A folder that cannot be opened or flushed
  // is ignored because the new content is already in place.
  const int folder = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return success();
}

Result<void> append_host_file(const std::string& path, std::string_view content) {
  const int descriptor =
      open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0)
    return last_host_error();
  Result<void> outcome = write_all(descriptor, content);
  close(descriptor);
  return outcome;
}

Result<void> make_host_folders(const std::string& path) {
  std::size_t position = 0;
  while (position != std::string::npos) {
    // Each pass extends the prefix to the next slash. For "/a/b" the prefixes are "/a" and then
    // "/a/b", and npos ends the loop after the whole path. Folders that already exist (EEXIST) are
    // passed over, and an empty path creates nothing.
    position = path.find('/', position + 1);
    const std::string prefix = path.substr(0, position);
    if (prefix.empty())
      continue;
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
      return last_host_error();
  }
  return success();
}

Result<HostFileLock> HostFileLock::acquire(const std::string& lock_path, bool exclusive) {
  const int descriptor = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0)
    return last_host_error();
  // flock waits until the lock is granted, and a wait broken by a signal is retried.
  while (flock(descriptor, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno == EINTR)
      continue;
    const int error = errno;
    close(descriptor);
    return host_error(error);
  }
  return HostFileLock(descriptor);
}

// The moved-from lock is left with -1, so only one object closes the descriptor and releases the
// flock.
HostFileLock::HostFileLock(HostFileLock&& other) noexcept : descriptor_(other.descriptor_) {
  other.descriptor_ = -1;
}

HostFileLock::~HostFileLock() {
  if (descriptor_ >= 0)
    close(descriptor_);  // closing releases the flock
}

}  // namespace rovendal::platform
