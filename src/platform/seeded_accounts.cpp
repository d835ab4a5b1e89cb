/*
 * Answers account queries for the emulated machine from an AccountSeed. from_lines builds the seed
 * from seed-file lines, and fields that no line sets keep their header defaults. SeededAccounts
 * then reports the process user and the desktop user from that seed. The desktop identity falls
 * back to the process user's fields wherever its own are empty.
 */
#include "platform/seeded_accounts.h"

#include <charconv>

#include "platform/name_case.h"

namespace rovendal::platform {

namespace {

std::string account_text(const std::string& domain, const std::string& user) {
  return domain.empty() ? user : domain + "\\" + user;
}

// Accepts only a whole unsigned decimal number. Text such as "unknown", a sign, trailing
// characters, or a value too large for 32 bits all give nullopt.
std::optional<std::uint32_t> parse_elevation(const std::string& text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

class SeededAccounts final : public Accounts {
 public:
  explicit SeededAccounts(AccountSeed seed) : seed_(std::move(seed)) {}

  std::optional<std::string> process_user_sid() override {
    if (seed_.sid.empty())
      return std::nullopt;
    return seed_.sid;
  }

  std::optional<std::string> account_name(std::string_view sid) override {
    // SIDs are compared ignoring case. The process user is checked before the desktop user, so
    // when both share a SID the process user's name is returned.
    if (!seed_.sid.empty() && names_equal_ignoring_case(sid, seed_.sid)) {
      return seed_.process_identity().name;
    }
    if (std::optional<AccountIdentity> desktop = seed_.desktop_identity();
        desktop && names_equal_ignoring_case(sid, desktop->sid)) {
      return desktop->name;
    }
    return std::nullopt;
  }

  std::optional<AccountIdentity> desktop_user() override { return seed_.desktop_identity(); }

  std::optional<std::uint32_t> token_elevation_type() override { return seed_.elevation_type; }

  bool is_elevated() override { return seed_.elevated; }

 private:
  AccountSeed seed_;
};

}  // namespace

AccountSeed AccountSeed::from_lines(const std::vector<SeedLine>& lines) {
  AccountSeed seed;
  for (const SeedLine& line : lines) {
    // A "!NAME" line has no value, so it sets the field to empty rather than back to its default.
    // For example "!sid" makes process_user_sid return nullopt.
    const std::string value = line.value.value_or("");
    // Keys that are not listed here are ignored.
    if (line.name == "user")
      seed.user = value;
    else if (line.name == "domain")
      seed.domain = value;
    else if (line.name == "sid")
      seed.sid = value;
    else if (line.name == "desktop_user")
      seed.desktop_user = value;
    else if (line.name == "desktop_domain")
      seed.desktop_domain = value;
    else if (line.name == "desktop_sid") {
      seed.desktop_sid = value;
      // Only the desktop_sid key sets desktop_found. An empty desktop_sid, whether from
      // "desktop_sid=" or "!desktop_sid", means no desktop user is found.
      seed.desktop_found = !value.empty();
    } else if (line.name == "elevation_type")
      seed.elevation_type = parse_elevation(value);
    else if (line.name == "elevated")
      seed.elevated = value == "yes" || value == "1";
  }
  return seed;
}

AccountIdentity AccountSeed::process_identity() const {
  return {account_text(domain, user), sid};
}

std::optional<AccountIdentity> AccountSeed::desktop_identity() const {
  if (!desktop_found)
    return std::nullopt;
  const std::string& domain_text = desktop_domain.empty() ? domain : desktop_domain;
  const std::string& sid_text = desktop_sid.empty() ? sid : desktop_sid;
  // Even when a desktop user is found, nullopt is returned if both desktop_sid and sid are empty.
  if (sid_text.empty())
    return std::nullopt;
  return AccountIdentity{account_text(domain_text, desktop_user_name()), sid_text};
}

std::string AccountSeed::desktop_user_name() const {
  return desktop_user.empty() ? user : desktop_user;
}

std::unique_ptr<Accounts> make_seeded_accounts(AccountSeed seed) {
  return std::make_unique<SeededAccounts>(std::move(seed));
}

}  // namespace rovendal::platform
