#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace rovendal {

// Checks a received download against the size and SHA-256 checksum its manifest declares. The size
// is checked first ("Downloaded size mismatch for {}: expected {}, received {}"), then the digest,
// ignoring ASCII letter case ("Checksum mismatch for {}").
Result<void> verify_download(std::string_view file_name, std::uint64_t declared_size,
                             std::string_view declared_checksum, std::uint64_t received_size,
                             std::string_view computed_digest);

}  // namespace rovendal
