#include "platform/host_copy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_errors_linux.h"

namespace rovendal::platform {

namespace {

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
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0)
    return last_host_error();
  struct stat info;
  if (fstat(source, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(source);
    return host_error(error);
  }
  const int target =
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (target < 0) {
    const int error = errno;
    ::close(source);
    return host_error(error);
  }
  Result<void> outcome = copy_bytes(source, target);
  // CopyFile carries the attributes over, the read-only one included.
  if (outcome.ok() && fchmod(target, info.st_mode & 07777) != 0)
    outcome = last_host_error();
  if (outcome.ok() && fsync(target) != 0)
    outcome = last_host_error();
  ::close(source);
  if (::close(target) != 0 && outcome.ok())
    outcome = last_host_error();
  return outcome;
}

}  // namespace rovendal::platform
