/*
 * Fills the whole span with random bytes from getrandom, failing only on an error other than
 * EINTR.
 */
#include "platform/secure_random.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/host_errors_linux.h"

namespace rovendal::platform {

Result<void> fill_secure_random(std::span<std::byte> bytes) {
  std::size_t filled = 0;
  // getrandom can return fewer bytes than requested, so the loop continues from where the last
  // call stopped. A call interrupted by a signal (EINTR) is simply retried.
  while (filled < bytes.size()) {
    const ssize_t count = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return last_host_error();
    }
    filled += static_cast<std::size_t>(count);
  }
  return success();
}

}  // namespace rovendal::platform
