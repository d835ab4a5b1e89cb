#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/url.h"
#include "steam/openid_provider.h"

namespace rovendal::steam {

inline constexpr std::string_view kOpenIdNamespace = "http://specs.openid.net/auth/2.0";
inline constexpr std::string_view kOpenIdIdentifierSelect =
    "http://specs.openid.net/auth/2.0/identifier_select";

// The query pairs of a callback, each key once (the first occurrence wins).
using CallbackPairs = std::map<std::string, std::string>;

// The provider's login endpoint with a checkid_setup request for `return_to` and `realm`.
std::string steam_login_url(const OpenIdProvider& provider, std::string_view return_to,
                            std::string_view realm);

// The pairs of the query text after "/steam/callback?", read as the URL standard reads a query
// (a "#" ends it) and split as a form.
CallbackPairs parse_callback_query(std::string_view query);

// Checks a positive assertion against this request: mode, namespace, endpoint, return address,
// signed fields and a claimed id of the provider's form. Answers the SteamID64. The provider's
// "cancel" fails with ErrorKind::cancelled.
Result<std::string> verify_openid_response(const CallbackPairs& pairs, std::string_view return_to,
                                           const OpenIdProvider& provider);

// The form of the check_authentication request: every "openid." pair but the mode, then the mode
// "check_authentication".
std::vector<std::pair<std::string, std::string>> openid_check_pairs(const CallbackPairs& pairs);

// True when some line of the reply, trimmed of white space, is exactly "is_valid:true".
bool is_valid_confirmation(std::string_view text);

// "Steam sign-in was cancelled.", for the user's cancel and the provider's.
inline constexpr std::string_view kSignInCancelled = "Steam sign-in was cancelled.";

}  // namespace rovendal::steam
