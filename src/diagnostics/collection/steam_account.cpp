/*
 * Determines which Steam account this computer uses from Steam's own files. identify_steam_account
 * reads the tail of config/loginusers.vdf and turns each account section into a SteamLoginUser
 * through parse_login_users. It hands those accounts, with an active account number, to
 * choose_steam_account. That number comes from the caller, or else from the "ActiveUser" value in
 * registry.vdf, which is read only once loginusers.vdf has been read. The choice prefers the
 * active account and falls back to the most recent one; when neither yields an account, a report
 * failure is added.
 */
#include "diagnostics/collection/steam_account.h"

#include <algorithm>
#include <charconv>

#include <re2/re2.h>

#include "base/white_space.h"
#include "diagnostics/collection/diagnostic_patterns.h"
#include "diagnostics/collection/log_reading.h"
#include "steam_files/login_users.h"
#include "steam_files/steam_text.h"

namespace rovendal::diagnostics {

namespace {

// Added to a 32-bit account number to form the 64-bit id held in a section's steam_id; for
// example, an account number of 1 is matched against 76561197960265729.
constexpr std::uint64_t kIndividualSteamIdBase = 76561197960265728ull;

#define DIAGNOSTIC_PATTERN(name, text)                            \
  const re2::RE2& name() {                                        \
    static const auto pattern = compile_diagnostic_pattern(text); \
    return *pattern;                                              \
  }

DIAGNOSTIC_PATTERN(registry_active_user_pattern, R"re((?i)"ActiveUser"\s+"(\d+)")re")

#undef DIAGNOSTIC_PATTERN

// An ASCII decimal number that fits the type; nothing otherwise.
template <typename Number>
std::optional<Number> parse_decimal(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes no '+', no leading white space and no sign for unsigned types, and checking
  // that it stopped at the end rejects trailing text. So "12a", and a value past the type's range
  // such as 5000000000 for uint32, both give nothing.
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

std::optional<std::string> trimmed(const std::string* value) {
  // A null pointer means the key is absent, which stays distinct from an empty value that trims to
  // an empty name.
  if (value == nullptr)
    return std::nullopt;
  return std::string(trim_unicode_white_space(*value));
}

bool is_zero_or_one(std::string_view value) {
  return value == "0" || value == "1";
}

bool is_ascii_number(std::string_view value) {
  return !value.empty() &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of the first pair named `key` whose value has the shape the field needs; a pair of
// another shape is passed over, so a later well-formed one still counts.
std::optional<std::string_view> first_value_of_shape(const steam_files::LoginUserSection& section,
                                                     std::string_view key,
                                                     bool (*has_shape)(std::string_view)) {
  for (const steam_files::LoginUserPair& pair : section.pairs) {
    if (pair.key == key && has_shape(pair.value))
      return pair.value;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> registry_vdf_active_user(platform::FileSystem& files,
                                                      const platform::WinPath& steam_root) {
  Result<TextTail> text =
      read_log_tail(files, steam_root.join("registry.vdf"), steam_files::kSteamTextLimit);
  if (!text.ok())
    return std::nullopt;
  const std::optional<std::string> number =
      first_capture(text->text, registry_active_user_pattern());
  if (!number)
    return std::nullopt;
  // A number too large for 32 bits gives nothing rather than a wrapped value, so the most-recent
  // rule decides instead.
  return parse_decimal<std::uint32_t>(*number);
}

}  // namespace

std::vector<SteamLoginUser> parse_login_users(std::string_view vdf_text) {
  std::vector<SteamLoginUser> users;
  for (const steam_files::LoginUserSection& section : steam_files::read_login_users(vdf_text)) {
    SteamLoginUser user;
    user.steam_id = section.steam_id;
    user.account_name = trimmed(section.first_value("AccountName"));
    user.persona_name = trimmed(section.first_value("PersonaName"));
    // An absent or ill-shaped MostRecent leaves an empty optional, which never equals "1", so the
    // account counts as not recent.
    user.most_recent = first_value_of_shape(section, "MostRecent", is_zero_or_one) == "1";
    if (auto stamp = first_value_of_shape(section, "Timestamp", is_ascii_number))
      user.timestamp = parse_decimal<std::int64_t>(*stamp).value_or(0);
    users.push_back(std::move(user));
  }
  return users;
}

std::optional<SteamAccountFacts> choose_steam_account(const std::vector<SteamLoginUser>& users,
                                                      std::optional<std::uint32_t> active_user) {
  const auto facts = [](const SteamLoginUser& user, const char* source) {
    return SteamAccountFacts{user.steam_id, user.account_name, user.persona_name, source};
  };
  // An account number of 0 counts as no active account. A number that matches no section, or a
  // section whose steam_id is not decimal, falls through to the most-recent rule.
  if (active_user && *active_user != 0) {
    const std::uint64_t wanted = kIndividualSteamIdBase + *active_user;
    for (const SteamLoginUser& user : users) {
      if (parse_decimal<std::uint64_t>(user.steam_id) == wanted)
        return facts(user, "Steam Active User");
    }
  }
  const SteamLoginUser* chosen = nullptr;
  for (const SteamLoginUser& user : users) {
    // The >= lets the later block win a tie, so of two most-recent blocks both stamped 100, the
    // second is chosen.
    if (user.most_recent && (chosen == nullptr || user.timestamp >= chosen->timestamp))
      chosen = &user;
  }
  if (chosen == nullptr)
    return std::nullopt;
  return facts(*chosen, "Steam Most Recent User");
}

std::optional<SteamAccountFacts> identify_steam_account(platform::FileSystem& files,
                                                        const platform::WinPath& steam_root,
                                                        std::optional<std::uint32_t> active_user,
                                                        DiagnosticReport& report) {
  std::optional<SteamAccountFacts> chosen;
  Result<TextTail> login_users = read_log_tail(
      files, steam_root.join("config").join("loginusers.vdf"), steam_files::kSteamTextLimit);
  if (login_users.ok()) {
    // A number given by the caller takes precedence; registry.vdf is consulted only when none was
    // given.
    if (!active_user)
      active_user = registry_vdf_active_user(files, steam_root);
    chosen = choose_steam_account(parse_login_users(login_users->text), active_user);
  }
  if (!chosen)
    report.failures.push_back("Steam account could not be determined");
  return chosen;
}

}  // namespace rovendal::diagnostics
