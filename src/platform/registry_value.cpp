/*
 * Encodes and decodes RegistryValue data as the raw bytes the Windows registry keeps. Strings
 * become UTF-16LE with a NUL terminator. Multi-strings become NUL-terminated entries closed by one
 * more NUL. Integers become fixed-width little-endian byte strings, and byte-reversed for
 * dword_big_endian. The factories build these bytes, and each as_* accessor first checks the type
 * and then the length. A wrong type returns windows_unsupported_type and a wrong length returns
 * windows_invalid_data; otherwise the accessor decodes with the same helpers.
 */
#include "platform/registry.h"

#include "platform/utf16le.h"
#include "platform/windows_errors.h"

namespace rovendal::platform {

namespace {

// One UTF-16 NUL code unit, which is two zero bytes. The explicit length is needed because a
// string_view built from the bare literal would stop at its first NUL and be empty.
constexpr std::string_view kWideNul("\0\0", 2);

// Writes the low `count` bytes of value, least significant first. For example 0x01020304 with
// count 4 gives the bytes 04 03 02 01.
std::string little_endian_bytes(std::uint64_t value, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// Walks from the last byte to the first, so the first byte ends up least significant. For example
// the bytes 34 12 give 0x1234. Inputs of more than 8 bytes keep only the last 8 read.
std::uint64_t little_endian_value(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

}  // namespace

RegistryValue RegistryValue::string(std::string_view utf8, ValueType type) {
  return {type, utf16le_from_utf8(utf8) + std::string(kWideNul)};
}

RegistryValue RegistryValue::multi_string(const std::vector<std::string>& utf8_strings) {
  std::string data;
  for (const std::string& text : utf8_strings) {
    data += utf16le_from_utf8(text);
    data += kWideNul;
  }
  data += kWideNul;
  return {ValueType::multi_sz, std::move(data)};
}

RegistryValue RegistryValue::dword(std::uint32_t value) {
  return {ValueType::dword, little_endian_bytes(value, 4)};
}

// Reverses the little-endian bytes. For example 0x01020304 is stored as 01 02 03 04.
RegistryValue RegistryValue::dword_big_endian(std::uint32_t value) {
  std::string bytes = little_endian_bytes(value, 4);
  return {ValueType::dword_big_endian, std::string(bytes.rbegin(), bytes.rend())};
}

RegistryValue RegistryValue::qword(std::uint64_t value) {
  return {ValueType::qword, little_endian_bytes(value, 8)};
}

// Strips every trailing NUL, then turns the inner NULs of a multi_sz into newlines. For example
// "a\0b\0\0" reads as "a\nb".
Result<std::string> RegistryValue::as_text() const {
  if (type != ValueType::sz && type != ValueType::expand_sz && type != ValueType::multi_sz) {
    return windows_unsupported_type();
  }
  std::string text = utf8_from_utf16le(data);
  while (!text.empty() && text.back() == '\0')
    text.pop_back();
  if (type == ValueType::multi_sz) {
    for (char& c : text) {
      if (c == '\0')
        c = '\n';
    }
  }
  return text;
}

Result<std::uint32_t> RegistryValue::as_dword() const {
  if (type != ValueType::dword && type != ValueType::dword_big_endian) {
    return windows_unsupported_type();
  }
  if (data.size() != 4)
    return windows_invalid_data();
  if (type == ValueType::dword)
    return static_cast<std::uint32_t>(little_endian_value(data));
  // Undoes the byte reversal made by dword_big_endian before reading the bytes as little-endian.
  return static_cast<std::uint32_t>(little_endian_value(std::string(data.rbegin(), data.rend())));
}

Result<std::uint64_t> RegistryValue::as_qword() const {
  if (type != ValueType::qword)
    return windows_unsupported_type();
  if (data.size() != 8)
    return windows_invalid_data();
  return little_endian_value(data);
}

Result<std::vector<std::string>> RegistryValue::as_strings() const {
  if (type != ValueType::multi_sz)
    return windows_unsupported_type();
  std::vector<std::string> strings;
  const std::string text = utf8_from_utf16le(data);
  std::size_t start = 0;
  // Each entry runs to the next NUL. A NUL found right at `start` is the empty entry that closes
  // the list, so parsing stops there. Text left without a final NUL is still taken as one last
  // entry.
  while (start < text.size()) {
    const std::size_t end = text.find('\0', start);
    if (end == start)
      break;  // the empty string that ends the list
    strings.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return strings;
}

}  // namespace rovendal::platform
