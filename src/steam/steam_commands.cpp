/*
 * Runs the Steam connect command and its companions: cancel, reopen, read and disconnect.
 * connect_steam takes the single sign-in permit. sign_in then binds a loopback listener, draws a
 * random state, and builds and publishes the login address. It serves the callback until the
 * sign-in is confirmed, cancelled or timed out, and then saves the connection. SignInScope ties
 * the permit, the pending address and the secret texts to that call, so they are released however
 * it ends.
 */
#include "steam/steam_commands.h"

#include <array>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/hex.h"
#include "base/http_client.h"
#include "platform/loopback_listener.h"
#include "platform/secure_random.h"
#include "services/error_log.h"
#include "steam/callback_server.h"
#include "steam/confirmation.h"
#include "steam/persona_name.h"
#include "steam/steam_account_file.h"

namespace rovendal::steam {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kConnectLabel = "connect Steam";
constexpr std::string_view kOpenLabel = "open Steam sign-in";

// Returns the permit, clears the pending address and wipes the secrets however the sign-in ends.
class SignInScope {
 public:
  explicit SignInScope(SignInState& state) : state_(state) {}
  // The secrets are wiped before the permit is returned, so a new sign-in can start only after
  // this one's address and state are gone.
  ~SignInScope() {
    if (url_stored_)
      state_.clear_pending_sign_in_url();
    wipe_secret(state_text);
    wipe_secret(url);
    state_.return_permit();
  }
  SignInScope(const SignInScope&) = delete;
  SignInScope& operator=(const SignInScope&) = delete;

  // The pending copy lets reopen_steam_sign_in open the same address again while the wait runs.
  void store_url() {
    state_.set_pending_sign_in_url(url);
    url_stored_ = true;
  }

  std::string state_text;
  std::string url;

 private:
  SignInState& state_;
  bool url_stored_ = false;
};

Result<std::string> draw_state() {
  std::array<std::byte, 16> bytes{};
  Result<void> drawn = platform::fill_secure_random(bytes);
  if (!drawn.ok())
    return Error("Could not generate a sign-in state: " + drawn.error().text());
  // The state is the hex text of 16 secure random bytes, and the raw bytes are zeroed once they
  // are encoded.
  std::string state =
      to_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  bytes.fill(std::byte{0});
  return state;
}

std::uint64_t unix_seconds_now(platform::Machine& machine) {
  const std::int64_t now = machine.clock().unix_seconds();
  // A clock reading before 1970 is stored as 0 instead of wrapping to a huge unsigned number.
  return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

// Steps from the permit to the saved connection.
Result<SteamConnection> sign_in(const SignInContext& context, const HttpClient& client,
                                SignInScope& scope) {
  // The waiter is taken before the address is published, so a cancel sent once the user can see
  // the address wakes this sign-in.
  WakeSignal::Waiter cancel = context.state.cancel_waiter();
  Result<std::unique_ptr<platform::TcpListener>> bound = platform::listen_on_loopback();
  if (!bound.ok()) {
    return Error("Could not start the local sign-in listener").caused_by(std::move(bound).error());
  }
  std::unique_ptr<platform::TcpListener> listener = std::move(bound).value();
  ROVENDAL_ASSIGN_OR_RETURN(const std::uint16_t port, listener->local_port());
  ROVENDAL_ASSIGN_OR_RETURN(scope.state_text, draw_state());

  const OpenIdProvider provider(context.network.steam_openid_url);
  // The port and state go into return_to, and verify_openid_response requires exactly this text to
  // come back.
  std::string return_to =
      fmt::format("http://127.0.0.1:{}/steam/callback?state={}", port, scope.state_text);
  const std::string realm = fmt::format("http://127.0.0.1:{}/", port);
  scope.url = steam_login_url(provider, return_to, realm);
  scope.store_url();
  context.events.emit("steam-sign-in-url", nlohmann::json(scope.url).dump());
  Result<void> opened = context.open_url ? context.open_url(scope.url)
                                         : Result<void>(Error("No default browser is available"));
  // A browser that fails to open is logged but does not stop the sign-in. The address was already
  // emitted and stored, so it can still be opened by hand or reopened.
  if (!opened.ok())
    (void)services::log_error(context.machine, kOpenLabel, opened.error().text());

  const SteadyClock::time_point deadline = SteadyClock::now() + context.timings.wait_limit;
  // Cancel is checked first, so a cancel that arrives at the deadline is reported as cancelled.
  const WaitEndCheck wait_end = [&cancel, deadline] {
    if (cancel.woken())
      return WaitEnd::cancelled;
    return SteadyClock::now() >= deadline ? WaitEnd::timed_out : WaitEnd::none;
  };
  const ConfirmAssertion confirm = [&](const CallbackPairs& pairs) {
    // The confirmation request is abandoned as soon as the wait ends, so a cancel or the deadline
    // also cuts the provider call short.
    return confirm_sign_in(client, provider, pairs, context.timings.confirm_limit,
                           [&wait_end] { return wait_end() != WaitEnd::none; });
  };
  Result<std::string> steam_id =
      serve_sign_in_callback(CallbackServer{*listener, scope.state_text, return_to, provider,
                                            confirm, wait_end, context.timings.head_limit});
  wipe_secret(return_to);
  listener.reset();  // the port closes as soon as the wait is over
  if (!steam_id.ok())
    return std::move(steam_id).error();

  // lookup_persona_name may yield none, which is stored as is. Only the save can fail at this
  // step.
  const SteamConnection connection{*steam_id, lookup_persona_name(context.machine, *steam_id),
                                   unix_seconds_now(context.machine)};
  ROVENDAL_TRY(save_steam_connection(context.machine, connection));
  return connection;
}

}  // namespace

SignInTimings sign_in_timings(const TestHooks& hooks) {
  SignInTimings timings;
  // Only the overall wait limit can be overridden, and the other limits keep their defaults.
  timings.wait_limit = hooks.steam_sign_in_timeout.value_or(timings.wait_limit);
  return timings;
}

Result<SteamConnection> connect_steam(const SignInContext& context) {
  Result<HttpClient> client = HttpClient::build(context.network);
  if (!client.ok())
    return Error(client.error().text());
  // The scope lives only inside this lambda, so the permit is back before any error is logged.
  // When the permit is already taken, no scope is built and the holder's permit stays untouched.
  Result<SteamConnection> connection = [&]() -> Result<SteamConnection> {
    if (!context.state.try_take_permit())
      return Error("Steam sign-in is already open in your browser");
    SignInScope scope(context.state);
    return sign_in(context, *client, scope);
  }();
  if (connection.ok())
    return connection;
  const Error& error = connection.error();
  // A cancel, the user's or the provider's, is the user's own choice: answered, never logged.
  if (error.has_kind(ErrorKind::cancelled))
    return Error(error.full_text(), ErrorKind::cancelled);
  return Error(services::log_error(context.machine, kConnectLabel, error.full_text()));
}

void cancel_steam_connect(SignInState& state) {
  state.cancel();
}

Result<void> reopen_steam_sign_in(platform::Machine& machine, SignInState& state,
                                  const UrlOpener& open_url) {
  std::optional<std::string> url = state.pending_sign_in_url();
  if (!url)
    return Error("No Steam sign-in is in progress");
  Result<void> opened =
      open_url ? open_url(*url) : Result<void>(Error("No default browser is available"));
  wipe_secret(*url);
  if (!opened.ok())
    return Error(services::log_error(machine, kOpenLabel, opened.error().text()));
  return success();
}

std::string get_steam_connection(platform::Machine& machine) {
  const std::optional<SteamConnection> connection = load_steam_connection(machine);
  // With no stored connection, the answer is the JSON literal null.
  return connection ? serialize_steam_connection(*connection) : "null";
}

Result<void> disconnect_steam(platform::Machine& machine) {
  Result<void> removed = remove_steam_connection(machine);
  if (removed.ok())
    return removed;
  return Error(services::log_error(machine, "disconnect Steam", removed.error().full_text()));
}

}  // namespace rovendal::steam
