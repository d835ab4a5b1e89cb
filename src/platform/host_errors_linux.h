#pragma once

#include "base/error.h"

namespace rovendal::platform {

// The I/O error for a host errno value: "{strerror text} (os error {errno})".
Error host_error(int error_number);
// The I/O error for the current errno.
Error last_host_error();

}  // namespace rovendal::platform
