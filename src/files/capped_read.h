#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// Reads a UTF-8 text file of at most `cap` bytes, following links. A directory, a file above the
// cap, or an entry that is still a link after following fails with "File is missing or exceeds the
// allowed size: {}"; a file that grew past the cap after that check fails with "File exceeds the
// allowed size: {}". The file is opened once and at most cap + 1 bytes are read from it.
Result<std::string> read_text_file_capped(platform::FileSystem& files,
                                          const platform::WinPath& path, std::uint64_t cap);

}  // namespace rovendal
