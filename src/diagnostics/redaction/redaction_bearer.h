#pragma once

#include <string>
#include <string_view>

namespace rovendal::diagnostics {

// Writes into `out` the text with the credential after each "Bearer" replaced by "[REDACTED]",
// wherever it stands ("Sending request with Bearer abc"): "Bearer" in any letter case, a word of
// its own followed by blanks, then the credential, a quoted text or a run up to white space or a
// quotation mark. Answers false, leaving `out` alone, when nothing was replaced. Linear in the
// length of the text.
bool redact_bearer_anywhere(std::string_view text, std::string& out);

}  // namespace rovendal::diagnostics
