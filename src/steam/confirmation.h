#pragma once

#include <chrono>
#include <functional>

#include "base/http_client.h"
#include "base/result.h"
#include "steam/openid_messages.h"
#include "steam/openid_provider.h"

namespace rovendal::steam {

inline constexpr std::uint64_t kConfirmationBodyCap = 8'192;

// Asks the provider to confirm the assertion in `pairs` (OpenID direct verification: a
// check_authentication POST to the login endpoint) and succeeds when it answers "is_valid:true".
// `abandon` is asked while the request runs; true drops it at once.
Result<void> confirm_sign_in(const HttpClient& client, const OpenIdProvider& provider,
                             const CallbackPairs& pairs, std::chrono::milliseconds time_limit,
                             std::function<bool()> abandon);

}  // namespace rovendal::steam
