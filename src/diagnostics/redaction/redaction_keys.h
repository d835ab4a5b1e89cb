#pragma once

#include <string>
#include <string_view>

namespace rovendal::diagnostics {

// How much of what follows a secret's key is the secret.
enum class SecretValueShape {
  value,         // one value: a quoted text, or a run up to white space, a quotation mark, ",",
                 // ";" or "&"
  rest_of_line,  // everything to the end of the line (every pair of a cookie header is a secret)
  credential,    // a scheme word, kept, and the credential after it ("Basic ...", "Token ...")
};

struct SecretKey {
  std::string_view name;  // lower case; matched in any ASCII letter case
  SecretValueShape shape;
};

// The keys whose values are secrets. A key is a name of its own: one that merely ends in a name
// here ("my_token") is something else and is left alone, so each well-known compound key is
// listed in full.
inline constexpr SecretKey kSecretKeys[] = {
    {"password", SecretValueShape::value},      {"passwd", SecretValueShape::value},
    {"pwd", SecretValueShape::value},           {"secret", SecretValueShape::value},
    {"client_secret", SecretValueShape::value}, {"token", SecretValueShape::value},
    {"access_token", SecretValueShape::value},  {"refresh_token", SecretValueShape::value},
    {"id_token", SecretValueShape::value},      {"csrf_token", SecretValueShape::value},
    {"api_key", SecretValueShape::value},       {"apikey", SecretValueShape::value},
    {"x-api-key", SecretValueShape::value},     {"authorization", SecretValueShape::credential},
    {"cookie", SecretValueShape::rest_of_line}, {"set-cookie", SecretValueShape::rest_of_line},
};

// Writes into `out` the text with the value after each secret key replaced by "[REDACTED]". A key
// stands alone (no word character before it) or in matching quotation marks ('key', "key" or
// \"key\" inside a JSON string); then come blanks, ":" or "=", blanks and the value. After a
// quoted key the value must be quoted too (an unquoted JSON value is a number, a literal or a
// structure). A quoted value runs to its closing mark or the end of its line; after an unquoted
// key, one whose closing mark is not on its line is read as unquoted. An unquoted value of null,
// none, nil, true, false or undefined is no secret and stays, and so does an empty value and one an
// earlier pass already replaced. The password of an address (url_password) is replaced in the same
// pass. Answers false, leaving `out` alone, when nothing was replaced. Linear in the length of the
// text.
bool redact_key_values(std::string_view text, std::string& out);

}  // namespace rovendal::diagnostics
