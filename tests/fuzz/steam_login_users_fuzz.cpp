// Steam's "config\loginusers.vdf" (KeyValues text), read twice: for the persona name of the
// connected account and for the diagnostic package's choice of account. A persona name found is
// not blank, at most 64 characters and UTF-8 when the text is; any name written into the file with
// Steam's escapes reads back as itself (cut to 64 characters). The accounts read each have a
// quote-free name and a non-negative time stamp, and the one chosen is one of them.

#include <algorithm>

#include "base/utf8.h"
#include "base/white_space.h"
#include "diagnostics/collection/steam_account.h"
#include "fuzz_check.h"
#include "steam/persona_name.h"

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
  require(!trim_unicode_white_space(*name).empty(), "a persona name is not blank", text);
  require(character_count(*name) <= steam::kPersonaNameMaxCharacters,
          "a persona name has at most 64 characters", text);
  require(!is_valid_utf8(text) || is_valid_utf8(*name), "a persona name of UTF-8 text is UTF-8",
          text);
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
}

void check_accounts(std::string_view text) {
  const std::vector<diagnostics::SteamLoginUser> users = diagnostics::parse_login_users(text);
  for (const diagnostics::SteamLoginUser& user : users) {
    require(user.timestamp >= 0, "a time stamp is not negative", text);
    for (const std::optional<std::string>& name : {user.account_name, user.persona_name}) {
      require(!name || name->find('"') == std::string::npos, "a name holds no quotation mark",
              text);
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

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal::fuzz;
  const std::string_view text = input_text(data, size);
  check_found_name(text);
  check_written_name(text);
  check_accounts(text);
  return 0;
}
