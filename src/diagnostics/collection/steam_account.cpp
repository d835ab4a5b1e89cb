#include "diagnostics/collection/steam_account.h"

#include <charconv>

#include <re2/re2.h>

#include "diagnostics/collection/diagnostic_patterns.h"
#include "diagnostics/collection/log_reading.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::uint64_t kSteamFileLimit = 4 * 1024 * 1024;
constexpr std::uint64_t kIndividualSteamIdBase = 76561197960265728ull;

#define DIAGNOSTIC_PATTERN(name, text)                            \
  const re2::RE2& name() {                                        \
    static const auto pattern = compile_diagnostic_pattern(text); \
    return *pattern;                                              \
  }

DIAGNOSTIC_PATTERN(account_block_pattern, R"re((?s)"(\d{17})"\s*\{(.*?)\})re")
DIAGNOSTIC_PATTERN(account_name_pattern, R"re((?m)"AccountName"\s+"([^"]*)")re")
DIAGNOSTIC_PATTERN(persona_name_pattern, R"re((?m)"PersonaName"\s+"([^"]*)")re")
DIAGNOSTIC_PATTERN(most_recent_pattern, R"re((?m)"MostRecent"\s+"([01])")re")
DIAGNOSTIC_PATTERN(timestamp_pattern, R"re((?m)"Timestamp"\s+"(\d+)")re")
DIAGNOSTIC_PATTERN(registry_active_user_pattern, R"re((?i)"ActiveUser"\s+"(\d+)")re")

#undef DIAGNOSTIC_PATTERN

// An ASCII decimal number that fits the type; nothing otherwise.
template <typename Number>
std::optional<Number> parse_decimal(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

std::optional<std::uint32_t> registry_vdf_active_user(platform::FileSystem& files,
                                                      const platform::WinPath& steam_root) {
  Result<tracker::TextTail> text =
      read_log_tail(files, steam_root.join("registry.vdf"), kSteamFileLimit);
  if (!text.ok())
    return std::nullopt;
  const std::optional<std::string> number =
      first_capture(text->text, registry_active_user_pattern());
  if (!number)
    return std::nullopt;
  return parse_decimal<std::uint32_t>(*number);
}

}  // namespace

std::vector<SteamLoginUser> parse_login_users(std::string_view vdf_text) {
  std::vector<SteamLoginUser> users;
  for (const CaptureGroups& block : all_captures(vdf_text, account_block_pattern())) {
    SteamLoginUser user;
    user.steam_id = block.first;
    user.account_name = first_capture(block.second, account_name_pattern());
    user.persona_name = first_capture(block.second, persona_name_pattern());
    user.most_recent = first_capture(block.second, most_recent_pattern()) == "1";
    if (auto stamp = first_capture(block.second, timestamp_pattern()))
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
  if (active_user && *active_user != 0) {
    const std::uint64_t wanted = kIndividualSteamIdBase + *active_user;
    for (const SteamLoginUser& user : users) {
      if (parse_decimal<std::uint64_t>(user.steam_id) == wanted)
        return facts(user, "Steam Active User");
    }
  }
  const SteamLoginUser* chosen = nullptr;
  for (const SteamLoginUser& user : users) {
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
  Result<tracker::TextTail> login_users =
      read_log_tail(files, steam_root.join("config").join("loginusers.vdf"), kSteamFileLimit);
  if (login_users.ok()) {
    if (!active_user)
      active_user = registry_vdf_active_user(files, steam_root);
    chosen = choose_steam_account(parse_login_users(login_users->text), active_user);
  }
  if (!chosen)
    report.failures.push_back("Steam account could not be determined");
  return chosen;
}

}  // namespace rovendal::diagnostics
