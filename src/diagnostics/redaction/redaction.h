#pragma once

#include <string>
#include <string_view>

namespace rovendal::diagnostics {

// A log text with its credentials replaced by fixed markers, in passes, each over the output of
// the one before:
//  1. a quoted JSON member named token, access_token, refresh_token, api_key, apikey, secret or
//     password (any letter case) keeps its key, the colon and both quotation marks and gets
//     "[REDACTED]" as its value; the value runs to the first quotation mark that no backslash
//     escapes, so an escaped quotation mark inside it does not end it, or to the end of its line;
//     an empty value stays;
//  2. such a name followed by "=" (a query or form parameter) and not preceded by a letter, digit
//     or other word character keeps both and gets "[REDACTED]" in place of the value, up to the
//     next white space, "&", quotation mark or apostrophe;
//  3. after an "Authorization:" header word and "Bearer", the credential becomes "[REDACTED]": the
//     next run of non-blank characters or, when the header is written as quoted JSON ("Bearer
//     ..." in quotation marks), the quoted value up to its closing quotation mark;
//  4. a JWT-shaped token, three runs of ASCII letters, digits, "-" and "_" joined by two dots, the
//     first one starting with "eyJ", becomes "[REDACTED_JWT]"; right after a word character only
//     when the second run starts with "eyJ" too (redaction_jwt.h);
//  5. the value after each secret key (redaction_key_names.h: a key is one by its letters, however
//     its parts are joined or its letters cased), in the shapes logs write it (key=value, key:
//     value, quoted, in JSON, in JSON inside a JSON string, in a Python dict), every
//     Authorization scheme's credential, cookie headers and an address's "key" query parameter;
//     prose after a key is no secret ("Invalid token: signature mismatch") (redaction_keys.h);
//  6. the value of a command-line flag named like a secret key ("--password X")
//  (redaction_flags.h);
//  7. the credential after "Bearer" wherever it stands (redaction_bearer.h);
//  8. the password of an address, read after the keys within it were replaced (redaction_url.h).
// A key's value that starts with an authentication scheme's word ("token=Bearer abc", "token:
// Basic abc") keeps the word and loses the credential after it, in passes 2, 5 and 6 alike.
// No pass runs across a line end, and the later passes leave alone what an earlier one replaced,
// so a text that the first four cover comes out as they make it. Word characters and white space
// are meant in the Unicode sense. The text is read as UTF-8 (ill-formed sequences as U+FFFD). Runs
// in time linear in the length of the text; a text without secrets comes back without being
// copied.
std::string redact_secrets(std::string text);

}  // namespace rovendal::diagnostics
