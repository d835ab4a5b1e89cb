#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_buffer.h"
#include "base/http_connection_cache.h"
#include "base/network_config.h"
#include "base/result.h"

namespace rovendal {

// The head of a response that was accepted (status below 400).
struct HttpHead {
  long status = 0;
  std::string final_url;  // the address after any redirects, as the transfer ended there
  std::optional<std::uint64_t> content_length;
};

// Receives the body a chunk at a time as it arrives. The sink may keep the chunk's bytes without
// copying them by swapping them out of `chunk` for a buffer of its own, whose room is then reused
// for the next chunk (its bytes are dropped). A failure stops the transfer and is returned
// unchanged by the GET.
using BodySink = std::function<Result<void>(ByteBuffer& chunk)>;
// Looks at the accepted head before any of the body is read; a failure stops the transfer.
using HeadCheck = std::function<Result<void>(const HttpHead& head)>;
// Waits between attempts. Tests pass one that only records the pauses.
using Sleeper = std::function<void(std::chrono::seconds pause)>;

void sleep_for_real(std::chrono::seconds pause);

// What one attempt gave: the head, or an error and whether another attempt may help.
struct HttpAttempt {
  std::optional<HttpHead> head;
  std::optional<Error> error;
  bool retryable = false;
  // The failure came while the body was being read, after the head was accepted.
  bool body_failed = false;
};

// What a request adds to the client's configuration.
struct HttpRequestOptions {
  // Sent as the body of a POST with the type application/x-www-form-urlencoded; a GET without.
  std::optional<std::string> form_body;
  // Replaces the client's whole-request time-out for this request.
  std::optional<std::chrono::milliseconds> timeout;
  // Asked every few milliseconds while the request runs, also while the server is silent; true
  // abandons it at once.
  std::function<bool()> abandon;
};

// The one HTTP client configuration of the program, on libcurl: HTTPS only, peer and host
// verified, redirects followed only to https addresses and at most 10 times, the configured
// connect and whole-request time-outs, no headers of our own. A CA file from the configuration
// is trusted in addition to the system's certificates.
//
// A client is cheap; each command or task builds its own and drops it when done. Clients built
// from copies of one configuration share its connection cache, so their requests reuse open
// connections and TLS sessions. A client's methods may be called from one thread at a time.
class HttpClient {
 public:
  static Result<HttpClient> build(const NetworkConfig& config, Sleeper sleeper = sleep_for_real);

  // One GET: sends the request, refuses a status from 400 to 599, a declared length above
  // `limit` or a head that `check` refuses, then streams the body to `sink` while counting it
  // against `limit`.
  HttpAttempt attempt_get(std::string_view url, std::uint64_t limit, const HeadCheck& check,
                          const BodySink& sink) const;
  // One request as attempt_get does it, with the options' body, time-out and abandonment.
  HttpAttempt attempt_request(std::string_view url, std::uint64_t limit, const HeadCheck& check,
                              const BodySink& sink, const HttpRequestOptions& options) const;

  void pause(std::chrono::seconds duration) const { sleeper_(duration); }

 private:
  HttpClient(std::chrono::milliseconds connect_timeout, std::chrono::milliseconds request_timeout,
             std::string extra_ca_pem, Sleeper sleeper,
             std::shared_ptr<HttpConnectionCache> connections);

  std::chrono::milliseconds connect_timeout_;
  std::chrono::milliseconds request_timeout_;
  std::string extra_ca_pem_;
  Sleeper sleeper_;
  std::shared_ptr<HttpConnectionCache> connections_;
};

// Texts of the failures, shared by the client and its callers.
inline constexpr std::string_view kResponseTooLarge =
    "HTTP response is larger than the allowed limit";
inline constexpr std::string_view kResponseSizeOverflow = "HTTP response size overflow";

}  // namespace rovendal
