#pragma once

#include <string>

#include "base/result.h"
#include "release_service.h"

namespace rovendal::release_service {

// Reads a fixture from JSON text:
//
//   {
//     "idle_seconds": 300, "max_seconds": 3600,
//     "routes": [
//       {"path": "/tracker/latest-version", "query": {"branch": "production"},
//        "responses": [{"status": 503}, {"json": {"version": "1.0.0", "branch": "production"}}]},
//       {"path": "/1.0.0/windows/Rovendal.dll", "response": {"body": "...",
//        "content_type": "application/octet-stream"}}
//     ]
//   }
//
// A route may also give "raw_query", the exact query text (pairs in their order).
// A response takes: "status", "headers" (object), "content_type", "body" (text), "body_base64"
// (bytes) or "json" (any value, written compactly), "repeat" ({"byte": "x", "count": N}), "bom"
// (true), "framing" ("content_length", "chunked", "until_close"), "declared_length",
// "stall_before_head_ms", "stall_mid_body_ms", "close_after_bytes" and "redirect" (an address:
// status 302 with that Location). "{origin}" and "{port}" in texts name the service itself.
Result<Fixture> parse_fixture(const std::string& text);
Result<Fixture> load_fixture_file(const std::string& path);

}  // namespace rovendal::release_service
