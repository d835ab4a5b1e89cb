#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "diagnostics/redaction/redaction_scan.h"

namespace rovendal::diagnostics {

// Whether the ":" at `colon` begins the "://" of an address.
inline bool starts_address(std::string_view text, std::size_t colon) {
  return colon + 2 < text.size() && text[colon] == ':' && text[colon + 1] == '/' &&
         text[colon + 2] == '/';
}

// The password of an address that carries one ("scheme://user:password@host"), when the ":" at
// `colon` starts the address's "://": the user name and the host stay. The password runs from the
// first ":" after "://" to the last "@" before the address's path, query, fragment or end ("/",
// "?", "#", a quotation mark, "<", ">" or white space), so an "@" that was not escaped stays inside
// it. An address without a password ("https://host:8080/", "https://user@host/") has none. Reads no
// further than the next "/" (so no byte twice for the "://" of a later address).
std::optional<FoundValue> url_password(std::string_view text, std::size_t colon);

}  // namespace rovendal::diagnostics
