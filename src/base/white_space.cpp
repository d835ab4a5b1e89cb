#include "base/white_space.h"

#include "base/utf8.h"

namespace rovendal {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  // From the front: decode code point by code point.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    const char32_t c = decode_utf8_at(text, next);
    if (c == 0xFFFD || !is_unicode_white_space(c))
      break;
    start = next;
  }
  // From the back: step to the start of each code point.
  std::size_t end = text.size();
  while (end > start) {
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80)
      --begin;
    std::size_t next = begin;
    const char32_t c = decode_utf8_at(text, next);
    if (next != end || c == 0xFFFD || !is_unicode_white_space(c))
      break;
    end = begin;
  }
  return text.substr(start, end - start);
}

}  // namespace rovendal
