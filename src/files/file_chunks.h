#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// Reads up to `limit` bytes from where the file stands; fewer at its end.
Result<std::string> read_up_to(platform::File& file, std::uint64_t limit);

}  // namespace rovendal
