/*
 * Builds the scripted release used by the command tests: a branch list, a latest-release answer, a
 * manifest whose three Windows files carry real SHA-256 checksums, and published install
 * locations, each served on its own route. Tests start from standard_routes and use routes_with or
 * manifest_body's parameters to break a single piece while the rest stays valid.
 */
#pragma once

// A complete, valid release served by the loopback release service, and helpers to break it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha256.h"
#include "release_service.h"

namespace rovendal::testing {

using release_service::Route;
using release_service::ScriptedResponse;

// Both queries carry the same two parameters in opposite orders; the raw query is what separates
// the branch-list route from the latest-release route on the same path.
inline constexpr std::string_view kBranchListQuery = "platform=windows&branch=production";
inline constexpr std::string_view kLatestQuery = "branch=production&platform=windows";
inline constexpr std::string_view kLatestPath = "/tracker/latest-version";
inline constexpr std::string_view kManifestPath = "/b123/manifest.json";
inline constexpr std::string_view kLocationsPath = "/public/installer/install-locations.json";

inline ScriptedResponse json_answer(std::string body, int status = 200) {
  ScriptedResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

// Used when only the status matters; the body is a fixed empty JSON object.
inline ScriptedResponse status_answer(int status) {
  return json_answer("{}", status);
}

// The Stable entry carries an unknown icon member and Beta omits latest_version, which the reply
// test expects to be dropped and filled with null.
inline std::string branch_list_body() {
  return R"({"version":"2.0","branches":{"available":[)"
         R"({"name":"Stable","code":"production","latest_version":"1.4.0",)"
         R"("description":"Recommended","icon":{"kind":"star"}},)"
         R"({"name":"Beta","code":"beta","description":"Early builds"}],)"
         R"("inactive":[{"name":"Old","code":"legacy","latest_version":null,"description":"Gone"}]}})";
}

// build_id is inserted as raw JSON, so a string value must bring its own quotes, as the default
// does.
inline std::string latest_body(std::string_view branch = "production",
                               std::string_view build_id = "\"b123\"") {
  return std::string(R"({"version":"1.4.0","branch":")") + std::string(branch) +
         R"(","build_id":)" + std::string(build_id) + "}";
}

// The sizes in the manifest, 20, 24 and 16, are the byte lengths of these three strings.
inline const std::string kPluginBytes = "plugin library bytes";
inline const std::string kTrackerBytes = "tracker executable bytes";
inline const std::string kInputBytes = "input hook bytes";

// The published manifest: the plugin at a fixed place, two files whose locations the release
// store publishes. "{origin}" is the service's own address.
inline std::string manifest_body(std::string_view extra_members = "",
                                 std::string_view windows = "") {
  // Only the plugin carries an install_location; the other two rely on locations_body, which makes
  // the standard manifest require the locations file.
  const std::string files = R"([{"filename":"Rovendal.dll","checksum":")" +
                            sha256_hex(kPluginBytes) +
                            R"(","size":20,"install_location":"C:\\Rovendal\\bin"},)"
                            R"({"filename":"tracker.exe","checksum":")" +
                            sha256_hex(kTrackerBytes) +
                            R"(","size":24},)"
                            R"({"filename":"rovendal_input.dll","checksum":")" +
                            sha256_hex(kInputBytes) + R"(","size":16}])";
  // A non-empty windows argument replaces the whole section, including the download address and
  // features.
  const std::string windows_section = windows.empty()
                                          ? R"({"download_url":"{origin}/b123/windows/","files":)" +
                                                files + R"(,"features":["overlay","discord_rpc"]})"
                                          : std::string(windows);
  return R"({"version":"1.4.0","branch":"production","build_id":"b123",)"
         R"("changelog":["Faster start"],"dependencies":[],)" +
         std::string(extra_members) + R"("platforms":{"windows":)" + windows_section +
         R"(,"linux":{"ignored":true}}})";
}

inline std::string locations_body() {
  // {game} is the token the completed manifest turns into %game_install_location%.
  return R"({"windows":{"tracker.exe":"C:/Rovendal/bin","rovendal_input.dll":"{game}\\bin\\win_x64"},)"
         R"("linux":{}})";
}

inline std::vector<Route> standard_routes() {
  return {
      {std::string(kLatestPath),
       {},
       std::string(kBranchListQuery),
       {json_answer(branch_list_body())}},
      {std::string(kLatestPath), {}, std::string(kLatestQuery), {json_answer(latest_body())}},
      {std::string(kManifestPath), {}, std::nullopt, {json_answer(manifest_body())}},
      {std::string(kLocationsPath), {}, std::nullopt, {json_answer(locations_body())}},
  };
}

// The standard routes with the first route for `path` (and `raw_query`, when given) answering
// `responses` instead.
inline std::vector<Route> routes_with(std::string_view path,
                                      std::vector<ScriptedResponse> responses,
                                      std::optional<std::string_view> raw_query = std::nullopt) {
  // Only the first matching route is changed; when none matches, the standard routes come back
  // unchanged.
  std::vector<Route> routes = standard_routes();
  for (Route& route : routes) {
    if (route.path != path)
      continue;
    if (raw_query && route.raw_query != std::string(*raw_query))
      continue;
    route.responses = std::move(responses);
    break;
  }
  return routes;
}

}  // namespace rovendal::testing
