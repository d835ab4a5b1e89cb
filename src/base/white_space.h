#pragma once

#include <string_view>

namespace rovendal {

// Unicode White_Space: tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_unicode_white_space(char32_t code_point);

// `text` without Unicode white space at either end. Ill-formed UTF-8 is never trimmed.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace rovendal
