#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovendal::platform {

struct AccountIdentity {
  std::string name;  // "DOMAIN\name", or "name" when the domain is empty
  std::string sid;   // "S-1-5-21-..."
};

// Windows TokenElevationType values.
inline constexpr std::uint32_t kTokenElevationTypeDefault = 1;  // no linked token
inline constexpr std::uint32_t kTokenElevationTypeFull = 2;     // elevated through a split token
inline constexpr std::uint32_t kTokenElevationTypeLimited = 3;  // not elevated

// The accounts involved in this process: the process token's user and elevation, and the user
// signed in to the desktop of the process's session (which differs when an administrator approved
// the elevation with other credentials). Profiles are found through the registry (ProfileList and
// HKEY_USERS), as on Windows.
class Accounts {
 public:
  virtual ~Accounts() = default;
  // The SID of the process token's user; absent when the token cannot be read.
  virtual std::optional<std::string> process_user_sid() = 0;
  // The account name of a SID ("DOMAIN\name"); absent when the SID is not known.
  virtual std::optional<std::string> account_name(std::string_view sid) = 0;
  // The user signed in to this session's desktop; absent when none can be found.
  virtual std::optional<AccountIdentity> desktop_user() = 0;
  // The token's TokenElevationType; absent when it cannot be queried.
  virtual std::optional<std::uint32_t> token_elevation_type() = 0;
  // Whether the token is elevated (TokenElevation).
  virtual bool is_elevated() = 0;
};

}  // namespace rovendal::platform
