#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace rovendal::diagnostics {

// How much of what follows a secret's key is the secret.
enum class SecretValueShape {
  value,          // one value: a quoted text, or a run up to white space, a quotation mark, ",",
                  // ";" or "&"
  rest_of_line,   // everything to the end of the line (every pair of a cookie header is a secret)
  credential,     // a scheme word, kept, and the credential after it ("Basic ...", "Token ...")
  address_query,  // only as a parameter of an address's query ("?key=", "&key="): the value up to
                  // "&", "#", white space or a quotation mark
};

struct SecretKey {
  // Lower case; "_" stands where the parts of the name meet.
  std::string_view name;
  SecretValueShape shape;
};

// The keys whose values are secrets: the one list of their names. A key is one of these by its
// letters: the parts of a name may be written together or joined by "_", "-", "." or blanks, in any
// ASCII letter case ("accessToken", "Access-Token", "access.token", "ACCESS_TOKEN" and
// "access token" are all "access_token"), but a name is never split elsewhere ("to ken" is no
// token). A key is a name of its own: one that merely ends in a name here ("my_token",
// "next_page_token", "myAccessToken") is something else and is left alone, while a name after
// "-", "." or a blank is one ("config.password", "my-token").
inline constexpr SecretKey kSecretKeys[] = {
    {"password", SecretValueShape::value},
    {"passwd", SecretValueShape::value},
    {"pwd", SecretValueShape::value},
    {"pass_phrase", SecretValueShape::value},
    {"secret", SecretValueShape::value},
    {"client_secret", SecretValueShape::value},
    {"token", SecretValueShape::value},
    {"access_token", SecretValueShape::value},
    {"refresh_token", SecretValueShape::value},
    {"id_token", SecretValueShape::value},
    {"auth_token", SecretValueShape::value},
    {"session_token", SecretValueShape::value},
    {"csrf_token", SecretValueShape::value},
    {"api_key", SecretValueShape::value},
    {"x_api_key", SecretValueShape::value},
    {"session_id", SecretValueShape::value},
    {"authorization", SecretValueShape::credential},
    {"cookie", SecretValueShape::rest_of_line},
    {"set_cookie", SecretValueShape::rest_of_line},
    {"key", SecretValueShape::address_query},
};

// A secret key's name found in a text: where it starts, and which key it is.
struct KeyName {
  std::size_t start;
  const SecretKey* key;
};

// The secret key whose name ends at `end` (its last letter right before it), starting no earlier
// than `limit`: the longest of the names that start there after a character that is no word
// character. Reads back over the name's own letters and joining characters only.
std::optional<KeyName> secret_key_before(std::string_view text, std::size_t end,
                                         std::size_t limit = 0);

}  // namespace rovendal::diagnostics
