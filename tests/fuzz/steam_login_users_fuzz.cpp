// Steam's "config\loginusers.vdf" (KeyValues text), read by one reader for two uses: the persona
// name of the connected account and the diagnostic package's choice of account. A persona name
// found is not blank (unless its 64 characters are all leading blanks of the value), at most 64
// characters and UTF-8 when the text is, and the diagnostics read the account it was found in; any
// name written into the file with Steam's escapes reads back as itself in both (cut to 64
// characters for the persona, trimmed for the diagnostics). The accounts read each have a
// SteamID64-shaped id, trimmed names and a non-negative time stamp, and the one chosen is one of
// them. A byte-order mark in front of the text changes nothing.

#include <algorithm>

#include "base/utf8.h"
#include "base/white_space.h"
#include "diagnostics/collection/steam_account.h"
#include "fuzz_check.h"
#include "steam/persona_name.h"
#include "steam_files/login_users.h"

namespace rovendal::fuzz {
namespace {

constexpr std::string_view kSteamId = "76561197960287930";

std::string first_characters(std::string_view text, std::size_t count) {
  std::string out;
  std::size_t index = 0;
  for (std::size_t taken = 0; taken < count && index < text.size(); ++taken)
    append_utf8(out, decode_utf8_at(text, index));
  return out;
}

void check_found_name(std::string_view text) {
  const std::optional<std::string> name = steam::parse_persona_name(text, kSteamId);
  if (!name)
    return;
  // The name is the value's first 64 characters as they stand: blank only when the value's
  // non-blank part starts after them.
  require(!trim_unicode_white_space(*name).empty() ||
              character_count(*name) == steam::kPersonaNameMaxCharacters,
          "a persona name is not blank unless it is cut within the value's leading blanks", text);
  require(character_count(*name) <= steam::kPersonaNameMaxCharacters,
          "a persona name has at most 64 characters", text);
  require(!is_valid_utf8(text) || is_valid_utf8(*name), "a persona name of UTF-8 text is UTF-8",
          text);
  const std::vector<diagnostics::SteamLoginUser> users = diagnostics::parse_login_users(text);
  require(std::any_of(
              users.begin(), users.end(),
              [](const diagnostics::SteamLoginUser& user) { return user.steam_id == kSteamId; }),
          "the account of a persona name found is one the diagnostics read", text);
}

void check_written_name(std::string_view name) {
  const std::string file = "\"users\"\n{\n\t\"" + std::string(kSteamId) +
                           "\"\n\t{\n\t\t\"AccountName\"\t\"someone\"\n\t\t\"PersonaName\"\t\"" +
                           quote_escaped(name) + "\"\n\t\t\"MostRecent\"\t\"1\"\n\t}\n}\n";
  const std::string lossy = utf8_lossy(name);
  const std::optional<std::string> expected =
      trim_unicode_white_space(lossy).empty()
          ? std::nullopt
          : std::optional(first_characters(lossy, steam::kPersonaNameMaxCharacters));
  require(steam::parse_persona_name(file, kSteamId) == expected,
          "a written persona name reads back as itself", file);
  const std::vector<diagnostics::SteamLoginUser> users = diagnostics::parse_login_users(file);
  require(users.size() == 1 && users[0].steam_id == kSteamId &&
              users[0].account_name == "someone" && users[0].most_recent &&
              users[0].persona_name == std::string(trim_unicode_white_space(lossy)),
          "a written account reads back as itself in the diagnostics", file);
}

void check_accounts(std::string_view text) {
  const std::vector<diagnostics::SteamLoginUser> users = diagnostics::parse_login_users(text);
  for (const diagnostics::SteamLoginUser& user : users) {
    require(user.timestamp >= 0, "a time stamp is not negative", text);
    require(user.steam_id.size() == 17 && std::all_of(user.steam_id.begin(), user.steam_id.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; }),
            "an account id is seventeen ASCII digits", text);
    for (const std::optional<std::string>& name : {user.account_name, user.persona_name}) {
      require(!name || trim_unicode_white_space(*name) == *name, "a name is trimmed", text);
    }
  }
  for (std::optional<std::uint32_t> active : {std::optional<std::uint32_t>(), {0u}, {27'202u}}) {
    const auto chosen = diagnostics::choose_steam_account(users, active);
    if (!chosen)
      continue;
    const auto same = [&](const diagnostics::SteamLoginUser& user) {
      return user.steam_id == chosen->steam_id && user.account_name == chosen->account_name &&
             user.persona_name == chosen->display_name;
    };
    require(std::any_of(users.begin(), users.end(), same), "the chosen account is one read", text);
  }
}

// Text editors may save the file with a byte-order mark in front; the accounts and the persona
// name read the same with one or without.
void check_byte_order_mark(std::string_view text) {
  const std::string marked = "\xEF\xBB\xBF" + std::string(text);
  require(steam::parse_persona_name(marked, kSteamId) == steam::parse_persona_name(text, kSteamId),
          "a byte-order mark in front leaves the persona name as it is", text);
  require(steam_files::read_login_users(marked) == steam_files::read_login_users(text),
          "a byte-order mark in front leaves the accounts as they are", text);
}

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal::fuzz;
  const std::string_view text = input_text(data, size);
  check_found_name(text);
  check_written_name(text);
  check_accounts(text);
  check_byte_order_mark(text);
  return 0;
}
