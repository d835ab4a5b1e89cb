#pragma once

#include <sys/types.h>

#include <string>

#include "base/result.h"

namespace rovendal::platform {

// Opens `host_path` with `flags` (and `mode` when it creates) and answers the descriptor only when
// it is a regular file. The open itself never waits: a pipe opened for reading comes back at once
// and is then refused, one opened for writing without a reader fails with ENXIO. The type is
// checked on the open descriptor, so an entry swapped in at the name cannot slip past it: a folder
// fails with EISDIR, a pipe, device or socket with EINVAL. The descriptor is handed back in
// blocking mode.
Result<int> open_host_regular_file(const std::string& host_path, int flags, mode_t mode = 0);

}  // namespace rovendal::platform
