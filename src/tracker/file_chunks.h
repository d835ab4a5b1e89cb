#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal::tracker {

// Reads up to `limit` bytes from where the file stands; fewer at its end.
Result<std::string> read_up_to(platform::File& file, std::uint64_t limit);

// Reads and throws away up to `count` bytes. The file interface has no seek, so the head of a
// long file is passed over by reading it.
Result<void> skip_bytes(platform::File& file, std::uint64_t count);

}  // namespace rovendal::tracker
