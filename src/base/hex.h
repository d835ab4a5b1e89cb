#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rovendal {

// The value of one hexadecimal digit (either case), or -1 for any other character.
int hex_digit_value(char c);

// Each byte as two lower-case hexadecimal digits.
std::string to_hex(std::string_view bytes);

// The bytes written as pairs of hexadecimal digits; nothing for an odd length or a non-digit.
std::optional<std::string> from_hex(std::string_view hex);

}  // namespace rovendal
