#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rovendal::steam {

// The Steam OpenID 2.0 provider, named by its HTTPS origin (no trailing slash). Release builds
// use Steam's own; test builds may point at a loopback provider.
class OpenIdProvider {
 public:
  explicit OpenIdProvider(std::string origin) : origin_(std::move(origin)) {}

  // The origin followed by "/openid/login".
  std::string login_endpoint() const { return origin_ + "/openid/login"; }
  // The origin followed by "/openid/id/"; a claimed identifier is this and a SteamID64.
  std::string claimed_id_prefix() const { return origin_ + "/openid/id/"; }

  // The SteamID64 of a claimed identifier: exactly the prefix followed by 17 ASCII digits that
  // begin "7656119", compared byte for byte. None for anything else.
  std::optional<std::string> steam_id_from_claimed_id(std::string_view claimed_id) const;

 private:
  std::string origin_;
};

}  // namespace rovendal::steam
