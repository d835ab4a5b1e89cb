#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/http_client.h"
#include "base/result.h"

namespace rovendal {

// The cap on every answer the program keeps in memory.
inline constexpr std::uint64_t kOneMebibyte = 1'048'576;

// A GET with at most three attempts. A failed attempt (no answer, a status from 400 to 599) is
// followed by a pause of 1, 2 and then 4 seconds; after the third pause the third failure is
// returned. A 404 is returned at once. Failures once the body has begun (its size, a broken
// transfer, the sink or the head check refusing) are returned at once as well: the body may
// already be partly consumed.
Result<HttpHead> get_with_retry(const HttpClient& client, std::string_view url, std::uint64_t limit,
                                const BodySink& sink, const HeadCheck& check = {});

// get_with_retry, keeping the body in memory: at most `limit` bytes, declared or received.
Result<std::string> get_body_limited(const HttpClient& client, std::string_view url,
                                     std::uint64_t limit, const HeadCheck& check = {});

// get_body_limited, then the body parsed as exactly one JSON value (objects keep the last of a
// repeated name and sort their members by name). A parse failure has ErrorKind::invalid_data;
// transfer and size failures do not.
Result<nlohmann::json> get_json_limited(const HttpClient& client, std::string_view url,
                                        std::uint64_t limit, const HeadCheck& check = {});

}  // namespace rovendal
