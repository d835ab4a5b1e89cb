#include "diagnostics/zip/zip_records.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
// Version 2.0; the high byte 0 of "version made by" says MS-DOS attribute conventions.
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kFlagUtf8Names = 0x0800;

void put16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(value >> 16));
}

// The fields local and central headers share, from "version needed to extract" to the extra field
// length.
void put_common_fields(std::string& out, const ZipEntryRecord& entry) {
  put16(out, kVersion);
  put16(out, kFlagUtf8Names);
  put16(out, entry.method);
  put16(out, entry.dos_time);
  put16(out, entry.dos_date);
  put32(out, entry.crc32);
  put32(out, entry.compressed_size);
  put32(out, entry.uncompressed_size);
  put16(out, static_cast<std::uint16_t>(entry.name.size()));
  put16(out, 0);  // extra field length
}

}  // namespace

std::string zip_local_header(const ZipEntryRecord& entry) {
  std::string out;
  out.reserve(kZipLocalHeaderSize + entry.name.size());
  put32(out, kLocalHeaderSignature);
  put_common_fields(out, entry);
  out.append(entry.name);
  return out;
}

std::string zip_central_header(const ZipEntryRecord& entry) {
  std::string out;
  out.reserve(kZipCentralHeaderSize + entry.name.size());
  put32(out, kCentralHeaderSignature);
  put16(out, kVersion);  // version made by
  put_common_fields(out, entry);
  put16(out, 0);  // file comment length
  put16(out, 0);  // disk number start
  put16(out, 0);  // internal file attributes
  put32(out, 0);  // external file attributes
  put32(out, entry.local_header_offset);
  out.append(entry.name);
  return out;
}

std::string zip_end_record(std::uint16_t entry_count, std::uint32_t directory_size,
                           std::uint32_t directory_offset) {
  std::string out;
  out.reserve(kZipEndRecordSize);
  put32(out, kEndRecordSignature);
  put16(out, 0);  // number of this disk
  put16(out, 0);  // disk where the central directory starts
  put16(out, entry_count);
  put16(out, entry_count);
  put32(out, directory_size);
  put32(out, directory_offset);
  put16(out, 0);  // comment length
  return out;
}

}  // namespace rovendal::diagnostics
