#pragma once

#include <string>

#include "base/result.h"

namespace rovendal::platform {

// Copies the host file `from` (links followed) to `to`, replacing a file there but never writing
// through a link at `to`. The copy gets the source's permission bits, as CopyFile carries the
// read-only attribute over, and is flushed to the disk before the call returns.
Result<void> copy_host_file(const std::string& from, const std::string& to);

}  // namespace rovendal::platform
