#pragma once

#include <string>
#include <string_view>

namespace rovendal::diagnostics {

// Writes into `out` the text with every JWT-shaped token replaced by "[REDACTED_JWT]": at a
// Unicode word boundary, "eyJ" and a run of ASCII letters, digits, "-" and "_", a dot, a second
// such run, a dot and a third run that ends at a word boundary (the longest such). Leftmost matches
// first, non-overlapping. Answers false, leaving `out` alone, when there is none. Linear in the
// length of the text.
bool redact_jwt_shaped_tokens(std::string_view text, std::string& out);

}  // namespace rovendal::diagnostics
