/*
 * Turns fixture JSON into the Fixture, Route and ScriptedResponse values the release service
 * serves. parse_fixture walks "routes" with read_route, which hands each response object to
 * read_response; load_fixture_file only reads a file's bytes and passes them on. Any nlohmann
 * exception raised on the way, such as a missing "routes" or a field of the wrong type, is caught
 * once in parse_fixture and returned as an Error, so the helpers need no error handling of their
 * own.
 */
#include "fixture_file.h"

#include <openssl/evp.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace rovendal::release_service {

namespace {

// Bytes given as standard base64 (binary bodies such as a signed setup program).
std::string decode_base64(const std::string& text) {
  std::string bytes;
  // Every 4 base64 characters give at most 3 bytes, and the extra 3 is slack for input whose
  // length is not a multiple of 4.
  bytes.resize(text.size() / 4 * 3 + 3);
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  // A negative length means the text could not be decoded, and the body then becomes empty rather
  // than an error.
  if (length < 0)
    return {};
  std::size_t size = static_cast<std::size_t>(length);
  // Example: 4 characters ending in "==" are counted as 3 bytes, and this loop takes off two,
  // leaving 1.
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
    --size;  // EVP_DecodeBlock counts the padding as bytes
  bytes.resize(size);
  return bytes;
}

using Json = nlohmann::ordered_json;

// Keys are applied in a fixed order, so when several body keys are present the last one here wins:
// "body", then "json", then "body_base64". "file" and "repeat" are kept apart and sent after the
// text body.
ScriptedResponse read_response(const Json& json) {
  ScriptedResponse response;
  // Defaults to 200 unless "redirect" changes it further down.
  response.status = json.value("status", 200);
  if (json.contains("headers")) {
    for (const auto& [name, value] : json["headers"].items()) {
      response.headers.emplace_back(name, value.get<std::string>());
    }
  }
  response.content_type = json.value("content_type", std::string("application/json"));
  if (json.contains("body"))
    response.body = json["body"].get<std::string>();
  if (json.contains("json"))
    response.body = json["json"].dump();
  if (json.contains("body_base64"))
    response.body = decode_base64(json["body_base64"].get<std::string>());
  if (json.contains("file"))
    response.body_file = json["file"].get<std::string>();
  if (json.contains("repeat")) {
    const Json& repeat = json["repeat"];
    response.repeat_count = repeat.value("count", std::uint64_t{0});
    const std::string byte = repeat.value("byte", std::string("x"));
    // An empty "byte" falls back to 'x', and only the first character of a longer string is used.
    response.repeat_byte = byte.empty() ? 'x' : byte[0];
  }
  response.byte_order_mark = json.value("bom", false);
  // Any framing text other than "chunked" or "until_close" leaves the framing as ScriptedResponse
  // sets it.
  const std::string framing = json.value("framing", std::string("content_length"));
  if (framing == "chunked")
    response.framing = ScriptedResponse::Framing::chunked;
  if (framing == "until_close")
    response.framing = ScriptedResponse::Framing::until_close;
  if (json.contains("declared_length")) {
    response.declared_length = json["declared_length"].get<std::uint64_t>();
  }
  response.stall_before_head =
      std::chrono::milliseconds(json.value("stall_before_head_ms", std::int64_t{0}));
  response.stall_mid_body =
      std::chrono::milliseconds(json.value("stall_mid_body_ms", std::int64_t{0}));
  if (json.contains("close_after_bytes")) {
    response.close_after_bytes = json["close_after_bytes"].get<std::uint64_t>();
  }
  // A redirect sets 302 only when the fixture gave no status, so a fixture with both "redirect"
  // and "status": 301 keeps 301. The Location header comes after any "headers" entries.
  if (json.contains("redirect")) {
    if (!json.contains("status"))
      response.status = 302;
    response.headers.emplace_back("Location", json["redirect"].get<std::string>());
  }
  return response;
}

Route read_route(const Json& json) {
  Route route;
  route.path = json.at("path").get<std::string>();
  if (json.contains("query")) {
    for (const auto& [key, value] : json["query"].items()) {
      route.query[key] = value.get<std::string>();
    }
  }
  if (json.contains("raw_query"))
    route.raw_query = json["raw_query"].get<std::string>();
  // "response" and "responses" may both be given, and the single one goes first in the list.
  if (json.contains("response"))
    route.responses.push_back(read_response(json["response"]));
  if (json.contains("responses")) {
    for (const Json& response : json["responses"]) {
      route.responses.push_back(read_response(response));
    }
  }
  return route;
}

}  // namespace

Result<Fixture> parse_fixture(const std::string& text) {
  try {
    const Json json = Json::parse(text);
    Fixture fixture;
    // Defaults are 300 seconds without requests and one hour in all.
    fixture.idle_timeout = std::chrono::seconds(json.value("idle_seconds", std::int64_t{300}));
    fixture.max_lifetime = std::chrono::seconds(json.value("max_seconds", std::int64_t{3600}));
    for (const Json& route : json.at("routes"))
      fixture.routes.push_back(read_route(route));
    return fixture;
  } catch (const nlohmann::json::exception& error) {
    return Error(std::string("invalid fixture: ") + error.what());
  }
}

Result<Fixture> load_fixture_file(const std::string& path) {
  // The whole file is read in binary mode, so its bytes reach the parser unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return Error("cannot open the fixture file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return parse_fixture(text.str());
}

}  // namespace rovendal::release_service
