#pragma once

#include <string>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal::test_support {

// The content of a file read through `files`; the open's error when it cannot be opened. A read
// that fails part-way ends the content there.
Result<std::string> read_machine_file(platform::FileSystem& files, const platform::WinPath& path);

}  // namespace rovendal::test_support
