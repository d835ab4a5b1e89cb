#pragma once

// The bodies of the page's Steam commands. A failed body's error text() is the reply text, already
// logged where the command logs.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "services/event_sink.h"
#include "steam/sign_in_state.h"
#include "steam/steam_connection.h"

namespace rovendal::steam {

// The time limits of one sign-in.
struct SignInTimings {
  std::chrono::milliseconds wait_limit{300'000};    // for the browser to come back
  std::chrono::milliseconds head_limit{10'000};     // for one connection's request head
  std::chrono::milliseconds confirm_limit{30'000};  // for the provider's confirmation
};

// The program's timings: the fixed ones, except for a test build's hook in place of the wait limit.
SignInTimings sign_in_timings(const TestHooks& hooks);

using UrlOpener = std::function<Result<void>(const std::string& url)>;

struct SignInContext {
  platform::Machine& machine;
  const NetworkConfig& network;
  SignInState& state;
  services::EventSink& events;  // receives "steam-sign-in-url"
  UrlOpener open_url;           // the default browser
  SignInTimings timings;
};

// "connect_steam": the whole sign-in through the browser and the loopback callback; stores and
// answers the new connection.
Result<SteamConnection> connect_steam(const SignInContext& context);

// "cancel_steam_connect": ends the sign-in that waits now. Never fails.
void cancel_steam_connect(SignInState& state);

// "reopen_steam_sign_in": opens the waiting sign-in's address in the browser again.
Result<void> reopen_steam_sign_in(platform::Machine& machine, SignInState& state,
                                  const UrlOpener& open_url);

// "get_steam_connection": the reply form of the stored connection, or "null".
std::string get_steam_connection(platform::Machine& machine);

// "disconnect_steam": forgets the stored connection; a failure is logged under
// "disconnect Steam" with its causes.
Result<void> disconnect_steam(platform::Machine& machine);

}  // namespace rovendal::steam
