#pragma once

#include <string>
#include <string_view>

namespace rovendal::platform {

// UTF-8 text as UTF-16LE bytes (no terminating NUL added). Ill-formed UTF-8 becomes U+FFFD.
std::string utf16le_from_utf8(std::string_view utf8);

// UTF-16LE bytes as UTF-8 text. An unpaired surrogate becomes U+FFFD; an odd last byte is dropped.
std::string utf8_from_utf16le(std::string_view bytes);

}  // namespace rovendal::platform
