#include "files/file_chunks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace rovendal {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

std::size_t next_chunk(std::uint64_t remaining) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunkSize));
}

}  // namespace

Result<std::string> read_up_to(platform::File& file, std::uint64_t limit) {
  std::string bytes;
  std::array<std::byte, kChunkSize> buffer;
  while (bytes.size() < limit) {
    ROVENDAL_ASSIGN_OR_RETURN(
        std::size_t got, file.read(std::span(buffer.data(), next_chunk(limit - bytes.size()))));
    if (got == 0)
      break;
    bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
  }
  return bytes;
}

}  // namespace rovendal
