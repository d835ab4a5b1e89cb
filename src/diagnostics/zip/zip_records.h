#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rovendal::diagnostics {

// What the central directory needs of one written entry.
struct ZipEntryRecord {
  std::string name;  // exactly as the caller passed it (UTF-8)
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;  // bytes written for the entry's data
  std::uint32_t uncompressed_size = 0;
  std::uint32_t local_header_offset = 0;
  std::uint16_t method = 0;  // 8 deflate, 0 stored
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
};

inline constexpr std::uint16_t kZipMethodStored = 0;
inline constexpr std::uint16_t kZipMethodDeflate = 8;
inline constexpr std::size_t kZipLocalHeaderSize = 30;
inline constexpr std::size_t kZipCentralHeaderSize = 46;
inline constexpr std::size_t kZipEndRecordSize = 22;

// The local file header of `entry`, its name included (little-endian throughout).
std::string zip_local_header(const ZipEntryRecord& entry);
// The central directory header of `entry`, its name included.
std::string zip_central_header(const ZipEntryRecord& entry);
// The end of central directory record.
std::string zip_end_record(std::uint16_t entry_count, std::uint32_t directory_size,
                           std::uint32_t directory_offset);

}  // namespace rovendal::diagnostics
