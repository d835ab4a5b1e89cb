#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rovendal::diagnostics {

// `text` with every JWT-shaped token replaced by "[REDACTED_JWT]": at a Unicode word boundary,
// "eyJ" and a run of ASCII letters, digits, "-" and "_", a dot, a second such run, a dot and a
// third run that ends at a word boundary (the longest such). Leftmost matches first,
// non-overlapping. Answers nothing when there is none. Linear in the length of the text.
std::optional<std::string> redact_jwt_shaped_tokens(std::string_view text);

}  // namespace rovendal::diagnostics
