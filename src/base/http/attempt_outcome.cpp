/*
 * Turns the end of one libcurl transfer into an HttpAttempt. From the CURLcode and the
 * ResponseReader's state it picks an accepted head, the reader's own refusal or a transport error,
 * and decides whether another attempt may help. libcurl's failures carry libcurl's own text as the
 * cause.
 */
#include "base/http/attempt_outcome.h"

#include <string>
#include <utility>

#include <fmt/format.h>

namespace rovendal::http {

namespace {

Error transport_cause(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  // libcurl's detail is trimmed of line breaks and blanks before it is added in brackets.
  if (detail != nullptr && detail[0] != '\0')
    text += fmt::format(" ({})", trim_line(detail));
  return Error(std::move(text),
               code == CURLE_OPERATION_TIMEDOUT ? ErrorKind::timed_out : ErrorKind::http);
}

}  // namespace

HttpAttempt retryable_failure(Error error) {
  HttpAttempt attempt;
  attempt.error = std::move(error);
  attempt.retryable = true;
  return attempt;
}

HttpAttempt attempt_outcome(CURLcode code, ResponseReader& reader, std::string_view address,
                            const char* detail) {
  HttpAttempt attempt;
  if (code == CURLE_OK && reader.head) {
    attempt.head = std::move(reader.head);
    return attempt;
  }
  if (reader.stop) {
    // This counts as a body failure only when a head had been accepted and the refusal was not
    // about a status.
    attempt.body_failed = reader.head.has_value() && !reader.stop_is_status;
    // Our own refusal: a status is worth another attempt, anything about the body is not.
    attempt.error = std::move(reader.stop);
    attempt.retryable = reader.stop_is_status;
    return attempt;
  }
  // A clean end with no accepted head and no refusal means no final header block ever arrived.
  if (code == CURLE_OK) {
    return retryable_failure(
        Error(fmt::format("error sending request for url ({})", address), ErrorKind::http)
            .caused_by(Error("the server sent no response")));
  }
  Error cause = transport_cause(code, detail);
  if (reader.head) {
    attempt.body_failed = true;
    attempt.error = Error("request or response body error", ErrorKind::http).caused_by(cause);
    return attempt;
  }
  // A redirect failure is too many redirects, or an unsupported protocol or malformed address
  // right after a block that was to be followed.
  const bool redirect_failed =
      code == CURLE_TOO_MANY_REDIRECTS ||
      (reader.last_block_was_redirect &&
       (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT));
  const std::string_view what =
      redirect_failed ? "error following redirect" : "error sending request";
  attempt.error =
      Error(fmt::format("{} for url ({})", what, address), ErrorKind::http).caused_by(cause);
  attempt.retryable = true;
  return attempt;
}

}  // namespace rovendal::http
