/*
 * Extracts the SteamID64 from a claimed identifier by removing the provider's prefix and keeping
 * the rest only when is_steam_id64 accepts it. The prefix comparison is byte for byte, so a
 * variant in letter case does not pass.
 */
#include "steam/openid_provider.h"

#include "steam/steam_connection.h"

namespace rovendal::steam {

std::optional<std::string> OpenIdProvider::steam_id_from_claimed_id(
    std::string_view claimed_id) const {
  const std::string prefix = claimed_id_prefix();
  if (!claimed_id.starts_with(prefix))
    return std::nullopt;
  const std::string_view id = claimed_id.substr(prefix.size());
  if (!is_steam_id64(id))
    return std::nullopt;
  return std::string(id);
}

}  // namespace rovendal::steam
