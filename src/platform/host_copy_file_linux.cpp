/*
 * Opens the source as a regular file and reads its mode with fstat, then opens the target
 * write-only with truncation, without following a link. It copies the bytes through a 64 KiB
 * buffer, then applies the source's permission bits and calls fsync. Each step runs only if the
 * steps before it succeeded, and both descriptors are closed on every path once the target is
 * open.
 */
#include "platform/host_copy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_errors_linux.h"
#include "platform/host_regular_open.h"

namespace rovendal::platform {

namespace {

// Reads until end of file. A short write resumes from where it stopped, and EINTR retries the same
// read or write.
Result<void> copy_bytes(int source, int target) {
  char buffer[65536];
  while (true) {
    const ssize_t count = ::read(source, buffer, sizeof buffer);
    if (count == 0)
      return success();
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return last_host_error();
    }
    std::size_t written = 0;
    while (written < static_cast<std::size_t>(count)) {
      const ssize_t step = ::write(target, buffer + written, count - written);
      if (step < 0) {
        if (errno == EINTR)
          continue;
        return last_host_error();
      }
      written += static_cast<std::size_t>(step);
    }
  }
}

}  // namespace

Result<void> copy_host_file(const std::string& from, const std::string& to) {
  ROVENDAL_ASSIGN_OR_RETURN(const int source, open_host_regular_file(from, O_RDONLY));
  struct stat info;
  if (fstat(source, &info) != 0) {
    const int error = errno;
    ::close(source);
    return host_error(error);
  }
  // The target is created with 0666 under the umask; the source's exact bits are applied by fchmod
  // only after the bytes are written.
  Result<int> opened_target =
      open_host_regular_file(to, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
  if (!opened_target.ok()) {
    ::close(source);
    return std::move(opened_target).error();
  }
  const int target = *opened_target;
  Result<void> outcome = copy_bytes(source, target);
  // CopyFile carries the attributes over, the read-only one included.
  if (outcome.ok() && fchmod(target, info.st_mode & 07777) != 0)
    outcome = last_host_error();
  if (outcome.ok() && fsync(target) != 0)
    outcome = last_host_error();
  ::close(source);
  // The target's close error is kept only when nothing failed earlier, so the first failure is the
  // one reported.
  if (::close(target) != 0 && outcome.ok())
    outcome = last_host_error();
  return outcome;
}

}  // namespace rovendal::platform
