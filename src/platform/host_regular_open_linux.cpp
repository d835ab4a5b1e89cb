#include "platform/host_regular_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_errors_linux.h"

namespace rovendal::platform {

Result<int> open_host_regular_file(const std::string& host_path, int flags, mode_t mode) {
  // An exclusive creation never opens an entry that is there, so it cannot wait on a pipe: only
  // the other opens need O_NONBLOCK, and then clearing it again.
  const bool creates_new = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  const int open_flags = creates_new ? flags : flags | O_NONBLOCK;
  const int descriptor = ::open(host_path.c_str(), open_flags | O_CLOEXEC, mode);
  if (descriptor < 0)
    return last_host_error();
  struct stat info;
  int error = 0;
  if (::fstat(descriptor, &info) != 0)
    error = errno;
  else if (S_ISDIR(info.st_mode))
    error = EISDIR;
  else if (!S_ISREG(info.st_mode))
    error = EINVAL;
  // F_SETFL changes only the status flags (O_APPEND among them), so the flags of the open are the
  // ones to set: reading them back first would cost a call.
  else if ((open_flags & O_NONBLOCK) != 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
    error = errno;
  if (error != 0) {
    ::close(descriptor);
    return host_error(error);
  }
  return descriptor;
}

}  // namespace rovendal::platform
