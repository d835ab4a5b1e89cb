/*
 * Sends the provider's check_authentication request for a callback's pairs and turns each way it
 * can fail into a sign-in message. The reply body is collected in memory, capped at
 * kConfirmationBodyCap, and must then contain an "is_valid:true" line.
 */
#include "steam/confirmation.h"

#include "base/utf8.h"

namespace rovendal::steam {

namespace {

constexpr std::string_view kUnexpectedConfirmation =
    "Steam returned an unexpected confirmation response.";

// The HTTP kinds that mean the provider answered with an unwanted status, as opposed to not being
// reached at all.
bool is_status_error(const Error& error) {
  return error.kind() == ErrorKind::http_status || error.kind() == ErrorKind::http_not_found ||
         error.kind() == ErrorKind::http_unprocessable;
}

}  // namespace

Result<void> confirm_sign_in(const HttpClient& client, const OpenIdProvider& provider,
                             const CallbackPairs& pairs, std::chrono::milliseconds time_limit,
                             std::function<bool()> abandon) {
  HttpRequestOptions options;
  options.form_body = form_urlencode_pairs(openid_check_pairs(pairs));
  options.timeout = time_limit;
  options.abandon = std::move(abandon);
  std::string body;
  const BodySink keep = [&body](ByteBuffer& chunk) -> Result<void> {
    body.append(chunk.view());
    return success();
  };
  HttpAttempt attempt =
      client.attempt_request(provider.login_endpoint(), kConfirmationBodyCap, {}, keep, options);
  // The order matters: a status answer comes first, then an over-cap body, then a failure flagged
  // on the body, and only then a failure to reach the provider.
  if (attempt.error) {
    const Error& error = *attempt.error;
    if (is_status_error(error))
      return Error("Steam could not confirm the sign-in").caused_by(error);
    if (error.text() == kResponseTooLarge)
      return Error(std::string(kUnexpectedConfirmation));
    if (attempt.body_failed)
      return error;
    return Error("Could not reach Steam to confirm the sign-in").caused_by(error);
  }
  if (!is_valid_confirmation(utf8_lossy(body)))
    return Error("Steam did not confirm the sign-in. Try connecting again.");
  return success();
}

}  // namespace rovendal::steam
