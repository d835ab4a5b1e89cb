#pragma once

#include <string>
#include <string_view>

namespace rovendal::diagnostics {

// A log text with its credentials replaced by fixed markers, in four passes, each over the output
// of the one before:
//  1. a quoted JSON member named token, access_token, refresh_token, api_key, apikey, secret or
//     password (any letter case) keeps its key, the colon and both quotation marks and gets
//     "[REDACTED]" as its value; the value runs to the first quotation mark that no backslash
//     escapes, so an escaped quotation mark inside it does not end it; an empty value stays;
//  2. such a name followed by "=" (a query or form parameter) and not preceded by a letter, digit
//  or
//     other word character keeps both and gets "[REDACTED]" in place of the value, up to the next
//     white space, "&", quotation mark or apostrophe;
//  3. after an "Authorization:" header word and "Bearer", the credential becomes "[REDACTED]": the
//     next run of non-blank characters or, when the header is written as quoted JSON ("Bearer
//     ..." in quotation marks), the quoted value up to its closing quotation mark;
//  4. a JWT-shaped token, three runs of ASCII letters, digits, "-" and "_" joined by two dots, the
//     first one starting with "eyJ", becomes "[REDACTED_JWT]".
// Word characters and white space are meant in the Unicode sense. The text is read as UTF-8
// (ill-formed sequences as U+FFFD). Runs in time linear in the length of the text; a text without
// secrets comes back without being copied.
std::string redact_secrets(std::string text);

}  // namespace rovendal::diagnostics
