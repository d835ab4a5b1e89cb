#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/redaction/redaction_scan.h"

namespace rovendal::diagnostics {

// The password of an address that carries one ("scheme://user:password@host"), when the ":" at
// `colon` starts the address's "://": the user name and the host stay. The password runs from the
// first ":" after "://" to the last "@" before the address's path, query, fragment or end ("/",
// "?", "#", a quotation mark, "<", ">" or white space), so an "@" that was not escaped stays inside
// it. An address without a password ("https://host:8080/", "https://user@host/") has none, and
// neither has one whose password is a marker alone (this pass wrote it). Reads no further than the
// next "/" (so no byte twice for the "://" of a later address).
std::optional<FoundValue> url_password(std::string_view text, std::size_t colon);

// Writes into `out` the text with the password of each address replaced by "[REDACTED]". It runs
// after the passes that replace a key's value: a value may have held the character ("/", "?", a
// control character) that kept the address from being read as one, and once replaced, the
// address is whole. So a password that holds another pass's marker is replaced whole, and a
// second redaction finds nothing more. Answers false, leaving `out` alone, when nothing was
// replaced.
bool redact_address_passwords(std::string_view text, std::string& out);

}  // namespace rovendal::diagnostics
