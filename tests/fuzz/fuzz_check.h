#pragma once

// What the harnesses share: the input as text, and the check of a property that every input must
// keep. A broken property aborts, which libFuzzer reports as a crash and keeps the input of.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "base/hex.h"
#include "base/utf8.h"

namespace rovendal::fuzz {

inline std::string_view input_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The text with every byte outside printable ASCII written as \xHH, for a readable report.
inline std::string printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

inline void require(bool holds, std::string_view property, std::string_view detail = {}) {
  if (holds)
    return;
  std::fprintf(stderr, "property broken: %.*s\n  %s\n", static_cast<int>(property.size()),
               property.data(), printable(detail).c_str());
  std::abort();
}

// Splits the input at the first occurrence of `separator` (which is dropped); nothing after it
// when there is none.
inline std::pair<std::string_view, std::string_view> split_once(std::string_view text,
                                                                char separator) {
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos)
    return {text, {}};
  return {text.substr(0, at), text.substr(at + 1)};
}

// The text with a backslash before each quotation mark and backslash, as a JSON string and a
// quoted KeyValues text write them.
inline std::string quote_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

// How many characters the text has, an ill-formed sequence counting as one.
inline std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t index = 0; index < text.size(); ++count)
    (void)decode_utf8_at(text, index);
  return count;
}

// "%HH" sequences turned back into their bytes; anything else kept as it is.
inline std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool escape = text[i] == '%' && i + 2 < text.size() &&
                        hex_digit_value(text[i + 1]) >= 0 && hex_digit_value(text[i + 2]) >= 0;
    if (escape) {
      out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace rovendal::fuzz
