/*
 * Collects account sections from loginusers.vdf by following KeyValuesReader events with a single
 * depth counter, and looks up a persona name among them. read_login_users starts an account when a
 * section named by 17 digits opens at the top level or directly inside "users". It then keeps only
 * the pairs at that section's own depth until the section closes. persona_name_in_login_users runs
 * that full read and scans the result.
 */
#include "steam_files/login_users.h"

#include <algorithm>

#include "base/utf8.h"
#include "base/white_space.h"
#include "steam_files/key_values.h"

namespace rovendal::steam_files {

namespace {

constexpr std::size_t kSteamIdDigits = 17;

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Only ASCII letters are lowered and bytes above 0x7F are left as they are; the four-iterator
    // std::equal also requires equal lengths.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

bool is_steam_id_text(std::string_view name) {
  return name.size() == kSteamIdDigits &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the section just opened (the last of `sections`) is an account section.
bool opens_account(const std::vector<std::string>& sections) {
  // sections is never empty here, because this is called only on a section_opened event, which has
  // just pushed a name.
  if (!is_steam_id_text(sections.back()))
    return false;
  return sections.size() == 1 ||
         (sections.size() == 2 && equals_ignoring_ascii_case(sections[0], "users"));
}

std::string first_characters(std::string_view text, std::size_t count) {
  // Counts characters, not bytes. With a count of 64 and a text of 70 two-byte characters, for
  // example, this keeps 128 bytes.
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken)
    (void)decode_utf8_at(text, pos);
  return std::string(text.substr(0, pos));
}

// Text editors may save the file with a UTF-8 byte-order mark in front, and a reader that drops one
// itself may pass on a second: all are skipped, so every caller reads the same accounts.
std::string_view without_byte_order_marks(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  while (text.starts_with(kByteOrderMark))
    text.remove_prefix(kByteOrderMark.size());
  return text;
}

}  // namespace

const std::string* LoginUserSection::first_value(std::string_view key) const {
  for (const LoginUserPair& pair : pairs) {
    if (pair.key == key)
      return &pair.value;
  }
  return nullptr;
}

std::vector<LoginUserSection> read_login_users(std::string_view text) {
  std::vector<LoginUserSection> users;
  KeyValuesReader reader(without_byte_order_marks(text));
  std::size_t account_depth = 0;  // how many sections are open inside the current account; 0: none
  while (std::optional<KeyValuesEvent> event = reader.next()) {
    const std::vector<std::string>& sections = reader.sections();
    switch (event->kind) {
      case KeyValuesEvent::Kind::section_opened:
        // Requiring account_depth 0 means that, while an account is open, no other section starts
        // a new account.
        if (account_depth == 0 && opens_account(sections)) {
          users.push_back(LoginUserSection{sections.back(), sections.size() == 2, {}});
          account_depth = sections.size();
        }
        break;
      case KeyValuesEvent::Kind::section_closed:
        // Only closing the account's own section drops the open count below account_depth. For
        // users/<id>, depth 2: closing the id leaves 1 and resets the counter, while closing a
        // section nested inside it leaves 2.
        if (sections.size() < account_depth)
          account_depth = 0;
        break;
      case KeyValuesEvent::Kind::pair:
        // Pairs in sections nested inside the account sit at a greater depth and are skipped.
        if (account_depth != 0 && sections.size() == account_depth)
          users.back().pairs.push_back({std::move(event->key), std::move(event->value)});
        break;
    }
  }
  return users;
}

std::optional<std::string> persona_name_in_login_users(std::string_view text,
                                                       std::string_view steam_id) {
  for (const LoginUserSection& user : read_login_users(text)) {
    // Top-level accounts (in_users false) are never used for the persona name.
    if (!user.in_users || user.steam_id != steam_id)
      continue;
    for (const LoginUserPair& pair : user.pairs) {
      if (equals_ignoring_ascii_case(pair.key, "personaname") &&
          !trim_unicode_white_space(pair.value).empty()) {
        return first_characters(pair.value, kPersonaNameMaxCharacters);
      }
    }
  }
  return std::nullopt;
}

}  // namespace rovendal::steam_files
