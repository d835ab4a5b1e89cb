/*
 * Builds the key that compares names without regard to case. ASCII bytes are upper-cased directly
 * without decoding, other code points are decoded from UTF-8 and upper-cased with ICU's u_toupper.
 * names_equal_ignoring_case compares two such keys.
 */
#include "platform/name_case.h"

#include <unicode/uchar.h>

#include "base/utf8.h"

namespace rovendal::platform {

std::string name_case_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  std::size_t index = 0;
  while (index < name.size()) {
    const auto lead = static_cast<unsigned char>(name[index]);
    // Bytes below 0x80 are whole ASCII characters; only 'a'..'z' change.
    if (lead < 0x80) {
      key.push_back(lead >= 'a' && lead <= 'z' ? static_cast<char>(lead - 'a' + 'A')
                                               : static_cast<char>(lead));
      ++index;
      continue;
    }
    const std::size_t start = index;
    const char32_t code_point = decode_utf8_at(name, index);
    const std::string_view original = name.substr(start, index - start);
    // A decoded 0xFFFD whose consumed bytes are exactly that literal came from the input itself
    // and is upper-cased like any other code point.
    if (code_point == 0xFFFD && original != "\xEF\xBF\xBD") {
      key.append(original);  // not valid UTF-8: compared byte for byte
      continue;
    }
    append_utf8(key, static_cast<char32_t>(u_toupper(static_cast<UChar32>(code_point))));
  }
  return key;
}

bool names_equal_ignoring_case(std::string_view a, std::string_view b) {
  return name_case_key(a) == name_case_key(b);
}

}  // namespace rovendal::platform
