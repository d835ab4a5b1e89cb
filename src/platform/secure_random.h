#pragma once

#include <cstddef>
#include <span>

#include "base/result.h"

namespace rovendal::platform {

// Fills `bytes` from the operating system's cryptographic random source (getrandom on Linux,
// BCryptGenRandom on Windows).
Result<void> fill_secure_random(std::span<std::byte> bytes);

}  // namespace rovendal::platform
