#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

struct libdeflate_compressor;

namespace rovendal::diagnostics {

// A raw deflate stream (RFC 1951, no zlib or gzip wrapper).
struct DeflatedBytes {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;

  std::string_view view() const { return {bytes.get(), size}; }
};

// Deflates whole buffers at level 6 of 0 to 9.
class RawDeflater {
 public:
  RawDeflater() = default;
  RawDeflater(RawDeflater&& other) noexcept;
  RawDeflater& operator=(RawDeflater&& other) noexcept;
  ~RawDeflater();

  // The deflate stream of `data` when it is strictly shorter than `data`; nothing otherwise (empty
  // data, data that does not shrink, or no memory for the compressor), and the data is then stored.
  std::optional<DeflatedBytes> deflate_if_shorter(std::string_view data);

 private:
  libdeflate_compressor* compressor_ = nullptr;  // made on first use
};

// The CRC-32 of ZIP (ISO 3309 / ITU-T V.42: reflected, initial value all ones, final complement);
// 0 for no bytes. Given the CRC of the bytes before `data`, the CRC of both together.
std::uint32_t zip_crc32(std::string_view data, std::uint32_t before = 0);

}  // namespace rovendal::diagnostics
