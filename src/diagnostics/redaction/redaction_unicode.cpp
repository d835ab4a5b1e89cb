/*
 * Decodes the UTF-8 code point at or before a byte position and tells whether it is a word
 * character, ASCII by hand and the rest through ICU properties; is_word_boundary compares both
 * sides of a position.
 */
#include "diagnostics/redaction/redaction_unicode.h"

#include <unicode/uchar.h>

#include "base/utf8.h"

namespace rovendal::diagnostics {

namespace {

bool is_word_code_point(long c) {
  return c >= 0 && is_unicode_word_character(static_cast<char32_t>(c));
}

}  // namespace

bool is_unicode_word_character(char32_t c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  const auto code_point = static_cast<UChar32>(c);
  return u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC) ||
         (U_GET_GC_MASK(code_point) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0 ||
         u_hasBinaryProperty(code_point, UCHAR_JOIN_CONTROL);
}

long code_point_before(std::string_view text, std::size_t index) {
  if (index == 0)
    return -1;
  std::size_t start = index - 1;
  // Step back over at most three continuation bytes to the start of the sequence.
  while (start > 0 && index - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
    --start;
  std::size_t next = start;
  const char32_t c = decode_utf8_at(text, next);
  // When decoding from the found start does not stop exactly at `index`, the bytes before it form
  // no single character and U+FFFD is answered.
  return next == index ? static_cast<long>(c) : 0xFFFD;
}

long code_point_at(std::string_view text, std::size_t index, std::size_t& length) {
  if (index >= text.size()) {
    length = 0;
    return -1;
  }
  std::size_t next = index;
  const char32_t c = decode_utf8_at(text, next);
  length = next - index;
  return static_cast<long>(c);
}

bool is_word_boundary(std::string_view text, std::size_t index) {
  std::size_t length = 0;
  // At either end of the text that side is -1, never a word code point.
  return is_word_code_point(code_point_before(text, index)) !=
         is_word_code_point(code_point_at(text, index, length));
}

}  // namespace rovendal::diagnostics
