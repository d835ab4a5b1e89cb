#pragma once

#include <string>
#include <string_view>

namespace rovendal::diagnostics {

// Writes into `out` the text with the value of each command-line flag named like a secret key
// (redaction_key_names.h) replaced by "[REDACTED]": "--password X", "--api-key X",
// "--client-secret "a b"". The flag stands alone (no word character or "-" before its "--"), its
// name is a key's name as a whole ("--password-file" is another flag) and blanks part it from its
// value: a quoted text, or a run up to white space or a quotation mark (a value that starts with a
// scheme word keeps the word, as a key's does). A flag followed by another flag ("--password
// --verbose") or by nothing on its line has no value; "--password=X" is a key and its value, which
// the key passes take. Answers false, leaving `out` alone, when nothing was replaced. Linear in the
// length of the text.
bool redact_credential_flags(std::string_view text, std::string& out);

}  // namespace rovendal::diagnostics
