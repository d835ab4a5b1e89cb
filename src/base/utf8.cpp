/*
 * Decodes and encodes UTF-8 following the Unicode rules for well-formed sequences. decode_utf8_at
 * is the only decoder: is_valid_utf8 runs it after an ASCII skip, and utf8_lossy runs it again,
 * re-encoding each code point with append_utf8, but only once validation has failed. The decoder
 * leaves the byte that broke a sequence unconsumed, so each maximal ill-formed subsequence becomes
 * exactly one U+FFFD.
 */
#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace rovendal {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

// Requires index < bytes.size(). Example: for E0 A0 80 the value starts at 0 and the second byte
// must lie in A0..BF; A0 adds 0x20, and 80 then gives 0x20 << 6 = U+0800.
char32_t decode_utf8_at(std::string_view bytes, std::size_t& index) {
  const auto lead = static_cast<unsigned char>(bytes[index]);
  if (lead < 0x80) {
    ++index;
    return lead;
  }
  int length = 0;
  char32_t value = 0;
  // E0 and F0 raise the floor to reject overlong forms, ED lowers the ceiling to reject
  // surrogates, and F4 lowers it to stay at or below U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0)
      low = 0xA0;
    if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0)
      low = 0x90;
    if (lead == 0xF4)
      high = 0x8F;
  } else {
    // C0, C1, F5..FF and stray continuation bytes are ill-formed alone, so one byte is consumed.
    ++index;
    return kReplacement;
  }
  std::size_t position = index + 1;
  for (int i = 1; i < length; ++i, ++position) {
    if (position >= bytes.size()) {
      index = position;
      return kReplacement;
    }
    const auto byte = static_cast<unsigned char>(bytes[position]);
    const bool in_range = i == 1 ? (byte >= low && byte <= high) : is_continuation(byte);
    // The breaking byte is not consumed and is decoded again as a new lead; for E2 82 41 the
    // result is U+FFFD with index on the 41.
    if (!in_range) {
      index = position;
      return kReplacement;
    }
    value = (value << 6) | (byte & 0x3F);
  }
  index = position;
  return value;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t index = 0;
  while (index < bytes.size()) {
    // Long texts are mostly ASCII: skip it eight bytes at a time.
    while (index + 8 <= bytes.size()) {
      std::uint64_t word;
      // memcpy reads eight bytes at any alignment; the mask tests each byte's top bit, which is
      // zero only for ASCII.
      std::memcpy(&word, bytes.data() + index, sizeof word);
      if ((word & 0x8080808080808080ull) != 0)
        break;
      index += 8;
    }
    if (index == bytes.size())
      break;
    const std::size_t start = index;
    const char32_t value = decode_utf8_at(bytes, index);
    // A U+FFFD result is an error only when the input did not literally hold U+FFFD's own
    // encoding, EF BF BD.
    if (value == kReplacement && bytes.substr(start, 3) != "\xEF\xBF\xBD")
      return false;
  }
  return true;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    // Example: U+00E9 gives C3 A9.
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes))
    return std::string(bytes);
  std::string text;
  // Only a hint; each replaced byte grows to three, so the string can still reallocate.
  text.reserve(bytes.size() + 8);
  std::size_t index = 0;
  while (index < bytes.size())
    append_utf8(text, decode_utf8_at(bytes, index));
  return text;
}

}  // namespace rovendal
