/*
 * Converts between bytes and hexadecimal text. to_hex writes two lower-case digits per byte.
 * from_hex reads digit pairs back through hex_digit_value and refuses the whole input on an odd
 * length or any non-digit.
 */
#include "base/hex.h"

namespace rovendal {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // The byte is read as unsigned so that bytes from 0x80 up index digits 8 to 15 and never a
    // negative slot. Example: 0x3F gives '3' then 'f'.
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  return out;
}

std::optional<std::string> from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0)
    return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_digit_value(hex[i]);
    const int low = hex_digit_value(hex[i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    // Example: the pair "4a" gives 4 * 16 + 10 = 74.
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return out;
}

}  // namespace rovendal
