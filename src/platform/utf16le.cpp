/*
 * Converts between UTF-8 text and UTF-16LE byte strings. Code points above 0xFFFF are split into
 * surrogate pairs when encoding and recombined when decoding. A lone surrogate decodes to U+FFFD.
 * An odd trailing byte is ignored.
 */
#include "platform/utf16le.h"

#include <cstdint>

#include "base/utf8.h"

namespace rovendal::platform {

namespace {

// Writes the low byte first, as little-endian order needs.
void append_unit(std::string& out, std::uint16_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

std::uint16_t unit_at(std::string_view bytes, std::size_t index) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[index]) |
                                    (static_cast<unsigned char>(bytes[index + 1]) << 8));
}

bool is_high_surrogate(std::uint16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(std::uint16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::string utf16le_from_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  std::size_t index = 0;
  while (index < utf8.size()) {
    // decode_utf8_at moves index on past the sequence it decodes, which is what ends the loop.
    const char32_t code_point = decode_utf8_at(utf8, index);
    if (code_point < 0x10000) {
      append_unit(out, static_cast<std::uint16_t>(code_point));
    } else {
      // For example U+1F600 gives an offset of 0xF600. The high unit is 0xD800 + 0x3D = 0xD83D and
      // the low unit is 0xDC00 + 0x200 = 0xDE00.
      const char32_t offset = code_point - 0x10000;
      append_unit(out, static_cast<std::uint16_t>(0xD800 + (offset >> 10)));
      append_unit(out, static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)));
    }
  }
  return out;
}

std::string utf8_from_utf16le(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  // Integer division drops a final odd byte, so it never forms a unit.
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint16_t unit = unit_at(bytes, i * 2);
    // A high surrogate is paired only when the next unit is a low surrogate. The ++i then skips
    // that low unit.
    if (is_high_surrogate(unit) && i + 1 < units && is_low_surrogate(unit_at(bytes, i * 2 + 2))) {
      const std::uint16_t low = unit_at(bytes, i * 2 + 2);
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00));
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace rovendal::platform
