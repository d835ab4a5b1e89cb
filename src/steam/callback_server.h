#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/loopback_listener.h"
#include "steam/openid_messages.h"
#include "steam/openid_provider.h"

namespace rovendal::steam {

// What ends a sign-in's wait from outside, checked between the server's short waits.
enum class WaitEnd { none, cancelled, timed_out };
using WaitEndCheck = std::function<WaitEnd()>;

// The error a wait ends with: "Steam sign-in was cancelled." (ErrorKind::cancelled) or the
// time-out message (ErrorKind::timed_out).
Error wait_end_error(WaitEnd end);

// Has the provider confirm a verified assertion (its check_authentication request).
using ConfirmAssertion = std::function<Result<void>(const CallbackPairs& pairs)>;

struct CallbackRequest {
  std::string method;
  std::string target;
};

inline constexpr std::size_t kCallbackReadChunk = 2'048;
inline constexpr std::size_t kCallbackRequestCap = 16'384;

struct CallbackServer {
  platform::TcpListener& listener;
  std::string state;
  std::string return_to;
  const OpenIdProvider& provider;
  ConfirmAssertion confirm;
  WaitEndCheck wait_end;
  // How long one browser connection may take to send its request head.
  std::chrono::milliseconds head_limit{10'000};
};

// Serves browser connections one at a time until one arrives with this sign-in's state: a request
// that cannot be read gets 400, another path 404, a stale state the expired-link page, and the
// wait goes on. The right state ends the wait with the verified and confirmed SteamID64, or with
// the error shown on the page. Ends early with wait_end_error when `wait_end` says so, closing an
// unfinished connection without an answer.
Result<std::string> serve_sign_in_callback(const CallbackServer& server);

// Writes the whole response and shuts down the sending side.
Result<void> write_callback_response(platform::TcpConnection& connection, std::uint16_t status,
                                     std::string_view reason, std::string_view body);

// The method and target of a request head, or an error when the bytes are not a readable GET.
Result<CallbackRequest> parse_callback_request(std::string_view head);

// Equal texts, compared in time that does not depend on where they differ.
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace rovendal::steam
