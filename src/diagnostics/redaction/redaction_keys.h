#pragma once

#include <string>
#include <string_view>

namespace rovendal::diagnostics {

// Writes into `out` the text with the value after each secret key (redaction_key_names.h) replaced
// by "[REDACTED]". A key stands alone (no word character before it) or in matching quotation marks
// ('key', "key" or \"key\" inside a JSON string); then come blanks, ":" or "=", blanks and the
// value. After a quoted key the value must be quoted too (an unquoted JSON value is a number, a
// literal or a structure). A quoted value runs to its closing mark or the end of its line; after an
// unquoted key, one whose closing mark is not on its line is read as unquoted. An unquoted value
// that starts with an authentication scheme's word ("token: Bearer abc") keeps the word and loses
// the credential after it. These are no secret and stay: an unquoted value of null, none, nil,
// true, false or undefined; an empty value; one an earlier pass already replaced; and prose after a
// key ("Invalid token: signature mismatch": after an unquoted key, a colon and a blank, a word of
// lower-case ASCII letters followed by one space and another such word, where a secret would hold
// digits, upper case or symbols, or stand alone). Answers false, leaving `out` alone, when nothing
// was replaced. Linear in the length of the text.
bool redact_key_values(std::string_view text, std::string& out);

}  // namespace rovendal::diagnostics
