#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovendal::steam_files {

// The most a persona name found in "loginusers.vdf" keeps: its first 64 characters.
inline constexpr std::size_t kPersonaNameMaxCharacters = 64;

struct LoginUserPair {
  std::string key;
  std::string value;  // as the KeyValues reader decoded it, blanks kept

  bool operator==(const LoginUserPair&) const = default;
};

// One account section of Steam's "config\loginusers.vdf".
struct LoginUserSection {
  std::string steam_id;  // the section's name: 17 ASCII digits
  // The section sits directly inside the top-level section "users" (any letter case), where Steam
  // writes accounts; otherwise it is a top-level section of its own.
  bool in_users = false;
  std::vector<LoginUserPair> pairs;  // the pairs directly inside it, in text order

  bool operator==(const LoginUserSection&) const = default;

  // The value of the first pair whose key is `key` exactly (letter case included), if any.
  const std::string* first_value(std::string_view key) const;
};

// The account sections of a "loginusers.vdf" text (KeyValues, read by KeyValuesReader), in text
// order: every section named by exactly 17 ASCII digits that is either directly inside the
// top-level "users" section or at the top level itself. A section named like an account anywhere
// else, and the pairs of sections nested inside an account, are not taken. UTF-8 byte-order marks
// at the start of the text are skipped. Never fails.
std::vector<LoginUserSection> read_login_users(std::string_view text);

// The persona name Steam shows for `steam_id`: the first "PersonaName" pair (key in any letter
// case) whose value is not blank, in a section of that exact id inside "users". At most its first
// 64 characters, its own blanks kept.
std::optional<std::string> persona_name_in_login_users(std::string_view text,
                                                       std::string_view steam_id);

}  // namespace rovendal::steam_files
