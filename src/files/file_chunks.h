#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// Reads up to `limit` bytes from where the file stands; fewer at its end. The one read loop under
// the bounded readers (capped_read.h, plain_file_read.h, file_tail.h): use one of those for a file
// by its path, and this only on a file already open for another reason.
Result<std::string> read_up_to(platform::File& file, std::uint64_t limit);

}  // namespace rovendal
