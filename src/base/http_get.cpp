/*
 * Retrying GETs and the in-memory helpers built on them. get_with_retry makes at most kAttempts
 * single attempts and keeps the last retryable error. get_body_limited gathers the body through
 * it, and get_json_limited parses that body.
 */
#include "base/http_get.h"

#include "base/json_reader.h"

namespace rovendal {

namespace {

constexpr int kAttempts = 3;

}  // namespace

Result<HttpHead> get_with_retry(const HttpClient& client, std::string_view url, std::uint64_t limit,
                                const BodySink& sink, const HeadCheck& check) {
  std::optional<Error> kept;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    HttpAttempt result = client.attempt_get(url, limit, check, sink);
    if (result.head)
      return std::move(*result.head);
    Error error = std::move(*result.error);
    if (!result.retryable || error.kind() == ErrorKind::http_not_found)
      return error;
    kept = std::move(error);
    // The pause doubles with each attempt: 1 << 0, 1 << 1 and 1 << 2 give 1, 2 and 4 seconds. The
    // last pause also follows the third failure, before that failure is returned.
    client.pause(std::chrono::seconds(1 << attempt));
  }
  return std::move(*kept);
}

Result<std::string> get_body_limited(const HttpClient& client, std::string_view url,
                                     std::uint64_t limit, const HeadCheck& check) {
  std::string body;
  BodySink keep = [&body](ByteBuffer& chunk) -> Result<void> {
    body.append(chunk.view());
    return success();
  };
  ROVENDAL_TRY(get_with_retry(client, url, limit, keep, check));
  return body;
}

Result<nlohmann::json> get_json_limited(const HttpClient& client, std::string_view url,
                                        std::uint64_t limit, const HeadCheck& check) {
  ROVENDAL_ASSIGN_OR_RETURN(std::string body, get_body_limited(client, url, limit, check));
  return parse_json_value(body);
}

}  // namespace rovendal
