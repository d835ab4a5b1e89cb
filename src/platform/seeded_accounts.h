#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/accounts.h"
#include "platform/seed_file.h"

namespace rovendal::platform {

// The accounts of the emulated machine, from the seed file "<root>/accounts" (seed_file.h
// syntax). Keys and defaults:
//
//   user=User                          the process token's user
//   domain=ROVENDAL-PC                 its domain (the computer name)
//   sid=S-1-5-21-1004336348-1177238915-682003330-1001   empty: the token cannot be read
//   desktop_user, desktop_domain, desktop_sid           default: the process user; an empty
//                                                       desktop_sid: no desktop user found
//   elevation_type=2                   1, 2, 3, or "unknown" when the query fails
//   elevated=yes                       yes or no
struct AccountSeed {
  std::string user = "User";
  std::string domain = "ROVENDAL-PC";
  std::string sid = "S-1-5-21-1004336348-1177238915-682003330-1001";
  std::string desktop_user;    // empty: the process user's
  std::string desktop_domain;  // empty: the process user's
  std::string desktop_sid;     // empty: the process user's
  bool desktop_found = true;
  std::optional<std::uint32_t> elevation_type = kTokenElevationTypeFull;
  bool elevated = true;

  static AccountSeed from_lines(const std::vector<SeedLine>& lines);
  AccountIdentity process_identity() const;
  // The desktop user's fields, with the process user's where the seed leaves them out.
  std::optional<AccountIdentity> desktop_identity() const;
  std::string desktop_user_name() const;
};

std::unique_ptr<Accounts> make_seeded_accounts(AccountSeed seed);

}  // namespace rovendal::platform
