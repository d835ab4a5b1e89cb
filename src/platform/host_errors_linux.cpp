#include "platform/host_errors_linux.h"

#include <cerrno>
#include <cstring>

namespace rovendal::platform {

Error host_error(int error_number) {
  char buffer[256];
  // The GNU strerror_r answers a pointer that may or may not be `buffer`.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return Error::io(error_number, text);
}

Error last_host_error() {
  return host_error(errno);
}

}  // namespace rovendal::platform
