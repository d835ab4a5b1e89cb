#pragma once

#include <memory>

#include "platform/file_system.h"

namespace rovendal::platform {

// A File over an open host descriptor, which it owns.
std::unique_ptr<File> make_host_file(int descriptor);

}  // namespace rovendal::platform
