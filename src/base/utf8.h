#pragma once

#include <string>
#include <string_view>

namespace rovendal {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 text, each maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 encoding of `code_point` to `out`.
void append_utf8(std::string& out, char32_t code_point);

// Decodes the code point starting at `bytes[index]`; on return `index` is past it. An ill-formed
// sequence yields U+FFFD and advances over its maximal ill-formed prefix (at least one byte).
char32_t decode_utf8_at(std::string_view bytes, std::size_t& index);

}  // namespace rovendal
