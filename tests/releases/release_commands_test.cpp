/*
 * Drives fetch_branches and fetch_manifest end to end against a real loopback HTTPS release
 * service, checking the JSON or error each command answers, how many requests reached each path
 * and the pauses taken between attempts. The fixture starts the service with the standard release
 * routes; single tests swap one route's scripted answers with routes_with or edit the network
 * config. Two parameterised suites list failure cases and substitute the service's own address
 * into expected messages at run time, because that address is only known once the service runs.
 */
#include "releases/release_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "loopback_fixture.h"
#include "release_fixture.h"

namespace rovendal {
namespace {

using release_service::Fixture;
using release_service::LoopbackServices;
using release_service::ReleaseService;
using namespace rovendal::testing;

// The real loopback HTTPS service with the standard release; pauses between attempts are
// recorded instead of slept.
class ReleaseCommandsTest : public ::testing::Test {
 protected:
  // An ASSERT failure here only leaves SetUp, but gtest then skips the test body, so no test runs
  // against a half-started service.
  void SetUp() override {
    auto services = LoopbackServices::create();
    ASSERT_TRUE(services.ok()) << services.error().full_text();
    services_ = std::move(services).value();
    auto started = services_->start(Fixture{standard_routes()});
    ASSERT_TRUE(started.ok()) << started.error().full_text();
  }

  ReleaseService& service() { return services_->primary(); }
  std::string origin() { return service().origin(); }
  // Every command run by one test shares the single pauses_ vector, so a test sees the pauses of
  // all its commands in order, in whole seconds.
  Sleeper recorder() {
    return [this](std::chrono::seconds pause) { pauses_.push_back(pause.count()); };
  }
  std::string branches_reply() {
    return reply_text(fetch_branches(services_->config(), recorder()));
  }
  std::string manifest_reply(std::string_view branch = "production") {
    return reply_text(fetch_manifest(services_->config(), branch, recorder()));
  }

  std::unique_ptr<LoopbackServices> services_;
  std::vector<long> pauses_;
};

// The reply keeps the service's order, drops unknown members such as icon, and gives Beta's
// missing latest_version as null. Only one request is made, with the branch-list query order that
// tells this route apart from the latest-release lookup.
TEST_F(ReleaseCommandsTest, FetchBranchesAnswersTheListAsTheServiceOrderedIt) {
  EXPECT_EQ(
      branches_reply(),
      R"({"version":"2.0","branches":{"available":[)"
      R"({"name":"Stable","code":"production","latest_version":"1.4.0","description":"Recommended"},)"
      R"({"name":"Beta","code":"beta","latest_version":null,"description":"Early builds"}],)"
      R"("inactive":[{"name":"Old","code":"legacy","latest_version":null,"description":"Gone"}]}})");
  ASSERT_EQ(service().requests().size(), 1u);
  EXPECT_EQ(service().requests()[0].query, kBranchListQuery);
}

// Worked example of completion: tracker.exe takes C:/Rovendal/bin from the published locations and
// rovendal_input.dll's {game} prefix comes back as %game_install_location%, while the plugin keeps
// its own backslashed path; the linux section is absent from the reply.
TEST_F(ReleaseCommandsTest, FetchManifestAnswersTheCompletedValidatedManifest) {
  const std::string expected =
      R"({"version":"1.4.0","branch":"production","build_id":"b123","changelog":["Faster start"],)"
      R"("dependencies":[],"platforms":{"windows":{"download_url":")" +
      origin() +
      R"(/b123/windows/","files":[)"
      R"({"filename":"Rovendal.dll","checksum":")" +
      sha256_hex(kPluginBytes) +
      R"(","size":20,"install_location":"C:\\Rovendal\\bin"},)"
      R"({"filename":"tracker.exe","checksum":")" +
      sha256_hex(kTrackerBytes) +
      R"(","size":24,"install_location":"C:/Rovendal/bin"},)"
      R"({"filename":"rovendal_input.dll","checksum":")" +
      sha256_hex(kInputBytes) +
      R"(","size":16,"install_location":"%game_install_location%\\bin\\win_x64"}],)"
      R"("features":["overlay","discord_rpc"]}}})";
  EXPECT_EQ(manifest_reply(), expected);
  EXPECT_EQ(service().request_count(kManifestPath), 1u);
  EXPECT_EQ(service().request_count(kLocationsPath), 1u);  // once for both files lacking one
  // A run with no failed attempt must not pause at all.
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(ReleaseCommandsTest, FetchManifestSkipsTheInstallLocationsWhenEveryFileHasOne) {
  const std::string windows =
      R"({"download_url":"{origin}/b123/windows/","files":[{"filename":"Rovendal.dll","checksum":")" +
      sha256_hex(kPluginBytes) + R"(","size":20,"install_location":"C:\\Rovendal\\bin"}]})";
  // The replacement windows section has one file, and that file carries its own install location.
  service().set_routes(routes_with(kManifestPath, {json_answer(manifest_body("", windows))}));
  EXPECT_THAT(manifest_reply(), ::testing::StartsWith(R"({"version":"1.4.0")"));
  EXPECT_EQ(service().request_count(kLocationsPath), 0u);
}

struct BranchListCase {
  std::string name;
  std::vector<ScriptedResponse> answers;
  std::string code;
  std::string message;  // "{url}" stands for the branch list address
  // Requests expected at the latest-version path; in the 503 case the single scripted answer is
  // met on all three attempts.
  std::size_t requests;
  // Pauses expected in seconds, in the order they were recorded.
  std::vector<long> pauses;
};

// Names the parameter in gtest's failure output instead of dumping its bytes.
void PrintTo(const BranchListCase& c, std::ostream* out) {
  *out << c.name;
}

class FetchBranchesFailureTest : public ReleaseCommandsTest,
                                 public ::testing::WithParamInterface<BranchListCase> {};

TEST_P(FetchBranchesFailureTest, AnswersTheCodeAndMessage) {
  const BranchListCase& c = GetParam();
  // The branch-list query is given so only the branch-list route is replaced, not the
  // latest-release route that shares the path.
  service().set_routes(routes_with(kLatestPath, c.answers, kBranchListQuery));
  const std::string url = origin() + "/tracker/latest-version?" + std::string(kBranchListQuery);
  std::string message = c.message;
  // Only the first "{url}" is replaced; 5 is its length.
  if (auto at = message.find("{url}"); at != std::string::npos)
    message.replace(at, 5, url);
  EXPECT_EQ(branches_reply(), write_command_error({c.code, message}));
  EXPECT_EQ(service().request_count(kLatestPath), c.requests);
  EXPECT_EQ(pauses_, c.pauses);
}

// Sent chunked with a large repeat count; the Oversized case expects this to end in the size-limit
// error after one request and no retry.
ScriptedResponse oversized_answer() {
  ScriptedResponse answer = json_answer("");
  answer.repeat_count = 1'048'577;
  answer.framing = ScriptedResponse::Framing::chunked;
  return answer;
}

// A 404 is answered at once, while 422, 500 and 503 are retried with pauses doubling from one
// second; the 4xx outcomes map to platform_release_unavailable, and 5xx, size and body-shape
// failures to release_service_unavailable.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchBranchesFailureTest,
    ::testing::Values(
        BranchListCase{"NotFoundAtOnce",
                       {status_answer(404)},
                       "platform_release_unavailable",
                       "The Rovendal release service has no compatible Windows release "
                       "(HTTP status client error (404 Not Found) for url ({url}))",
                       1,
                       {}},
        BranchListCase{"UnprocessableAfterThreeAttempts",
                       {status_answer(422)},
                       "platform_release_unavailable",
                       "The Rovendal release service has no compatible Windows release "
                       "(HTTP status client error (422 Unprocessable Entity) for url ({url}))",
                       3,
                       {1, 2, 4}},
        BranchListCase{"UnavailableAfterThreeAttempts",
                       {status_answer(503)},
                       "release_service_unavailable",
                       "HTTP status server error (503 Service Unavailable) for url ({url})",
                       3,
                       {1, 2, 4}},
        BranchListCase{"RecoversOnTheSecondAttempt",
                       {status_answer(500), status_answer(404)},
                       "platform_release_unavailable",
                       "The Rovendal release service has no compatible Windows release "
                       "(HTTP status client error (404 Not Found) for url ({url}))",
                       2,
                       {1}},
        BranchListCase{"Oversized",
                       {oversized_answer()},
                       "release_service_unavailable",
                       "HTTP response is larger than the allowed limit",
                       1,
                       {}},
        BranchListCase{"NotABranchList",
                       {json_answer(R"({"version":"2.0"})")},
                       "release_service_unavailable",
                       "missing field `branches` at line 1 column 18",
                       1,
                       {}},
        BranchListCase{
            "AvailableIsNull",
            {json_answer(R"({"version":"2.0","branches":{"available":null,"inactive":[]}})")},
            "release_service_unavailable",
            "invalid type: null, expected a sequence at line 1 column 46",
            1,
            {}}),
    [](const auto& info) { return info.param.name; });

struct ManifestCase {
  std::string name;
  std::vector<Route> routes;
  std::string code;
  std::string message;
};

void PrintTo(const ManifestCase& c, std::ostream* out) {
  *out << c.name;
}

class FetchManifestFailureTest : public ReleaseCommandsTest,
                                 public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(FetchManifestFailureTest, AnswersTheCodeAndMessage) {
  const ManifestCase& c = GetParam();
  // Unlike the branch-list suite, each case supplies its whole route list, built from the standard
  // routes.
  service().set_routes(c.routes);
  std::string message = c.message;
  // Only the first "{origin}" is replaced; 8 is its length.
  if (auto at = message.find("{origin}"); at != std::string::npos)
    message.replace(at, 8, origin());
  EXPECT_EQ(manifest_reply(), write_command_error({c.code, message}));
}

// A non-empty dependency list, swapped in for the empty one so validation refuses the manifest.
const std::string kDependencies = R"("dependencies":["vcredist"],)";

// Replaces only the first occurrence of `from`; it must be present, since a failed find yields
// npos and replace then throws std::out_of_range.
std::string manifest_with(std::string_view from, std::string_view to) {
  std::string body = manifest_body();
  body.replace(body.find(from), from.size(), to);
  return body;
}

// Failures before the manifest is read, such as a latest release answered for a differently cased
// branch or with a refused build ID, and failures fetching install locations report
// manifest_download_failed; a manifest that fails parsing, validation, the build-ID match or
// location completion reports release_manifest_invalid prefixed with its version; a missing
// windows section reports platform_release_unavailable.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchManifestFailureTest,
    ::testing::Values(
        ManifestCase{"LatestReleaseNotFoundIsADownloadFailure",
                     routes_with(kLatestPath, {status_answer(404)}, kLatestQuery),
                     "manifest_download_failed",
                     "HTTP status client error (404 Not Found) for url ({origin}/tracker/"
                     "latest-version?branch=production&platform=windows)"},
        ManifestCase{
            "ServiceAnswersForAnotherBranch",
            routes_with(kLatestPath, {json_answer(latest_body("Production"))}, kLatestQuery),
            "manifest_download_failed",
            "The release service returned branch Production instead of production"},
        ManifestCase{"ReturnedBuildIdRefused",
                     routes_with(kLatestPath, {json_answer(latest_body("production", R"("-b")"))},
                                 kLatestQuery),
                     "manifest_download_failed", "Invalid release build ID"},
        ManifestCase{
            "ManifestNotFound", routes_with(kManifestPath, {status_answer(404)}),
            "manifest_download_failed",
            "HTTP status client error (404 Not Found) for url ({origin}/b123/manifest.json)"},
        ManifestCase{"NoWindowsSection",
                     routes_with(kManifestPath,
                                 {json_answer(R"({"version":"1.4.0","platforms":{"linux":{}}})")}),
                     "platform_release_unavailable",
                     "Release 1.4.0 has no compatible Windows build: the release manifest has no "
                     "windows artifacts"},
        ManifestCase{"ManifestNotJson", routes_with(kManifestPath, {json_answer(R"({"version":)")}),
                     "release_manifest_invalid",
                     "Release 1.4.0 has an incompatible manifest: EOF while parsing a value at "
                     "line 1 column 12"},
        ManifestCase{"ManifestRefusedByValidation",
                     routes_with(kManifestPath, {json_answer(manifest_with(R"("dependencies":[],)",
                                                                           kDependencies))}),
                     "release_manifest_invalid",
                     "Release 1.4.0 has an incompatible manifest: This release requires "
                     "dependencies that Rovendal Manager cannot safely install"},
        ManifestCase{
            "PublishedBuildIdDisagrees",
            routes_with(kManifestPath, {json_answer(manifest_with(R"("build_id":"b123")",
                                                                  R"("build_id":"b999")"))}),
            "release_manifest_invalid",
            "Release 1.4.0 has an incompatible manifest: Manifest build ID b999 does not "
            "match requested build ID b123"},
        ManifestCase{"InstallLocationsRedirectAway",
                     routes_with(kLocationsPath, {[] {
                                   // The Location names the manifest path on the service itself;
                                   // the redirect is still refused.
                                   ScriptedResponse away = status_answer(302);
                                   away.headers = {{"Location", "{origin}/b123/manifest.json"}};
                                   return away;
                                 }()}),
                     "manifest_download_failed",
                     "Install locations redirected away from their trusted location"},
        ManifestCase{"InstallLocationsUnavailable",
                     routes_with(kLocationsPath, {status_answer(404)}), "manifest_download_failed",
                     "Could not download the Rovendal install locations"},
        ManifestCase{"FileWithoutAPublishedLocation",
                     routes_with(kLocationsPath,
                                 {json_answer(R"({"windows":{"tracker.exe":"C:/Rovendal"}})")}),
                     "release_manifest_invalid",
                     "Release 1.4.0 has an incompatible manifest: No install location is "
                     "published for rovendal_input.dll"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ReleaseCommandsTest, RedirectedInstallLocationsAreNotRead) {
  // The redirect target would answer valid locations; it must not be asked.
  std::vector<Route> routes = routes_with(kLocationsPath, {[] {
                                            ScriptedResponse away = status_answer(302);
                                            away.headers = {{"Location", "/copy.json"}};
                                            return away;
                                          }()});
  // The extra route serves the standard locations at the redirect target, so a followed redirect
  // would have produced a successful reply.
  routes.push_back({"/copy.json", {}, std::nullopt, {json_answer(locations_body())}});
  service().set_routes(routes);
  EXPECT_THAT(manifest_reply(), ::testing::HasSubstr("redirected away"));
}

TEST_F(ReleaseCommandsTest, InstallLocationsAddressIsComparedInItsNormalForm) {
  // An upper-case host and an explicit default-free port still name the trusted address.
  NetworkConfig config = services_->config();
  // Only the store URL changes, so the locations address built from it must still match in
  // normalised form for the manifest to complete.
  config.release_store_url = "https://LOCALHOST:" + std::to_string(service().port());
  const std::string reply = reply_text(fetch_manifest(config, "production", recorder()));
  EXPECT_THAT(reply, ::testing::StartsWith(R"({"version":"1.4.0")")) << reply;
}

TEST_F(ReleaseCommandsTest, BranchBreakingItsRuleSendsNoRequest) {
  // An empty name, a dot, a leading space and a 65-character name are each refused.
  for (const std::string& branch :
       std::vector<std::string>{"", "a.b", " beta", std::string(65, 'a')}) {
    EXPECT_EQ(manifest_reply(branch),
              R"({"code":"manifest_download_failed","message":"Invalid release branch"})")
        << branch;
  }
  // The branch check runs before any network call, so the service saw no request at all.
  EXPECT_TRUE(service().requests().empty());
}

TEST_F(ReleaseCommandsTest, ServiceThatCannotBeReachedIsUnavailable) {
  NetworkConfig config = services_->config();
  // Port 1 on loopback is expected to refuse the connection; the failure is retried like a server
  // error, with three pauses in all.
  config.release_service_url = "https://127.0.0.1:1";
  const CommandResult<nlohmann::ordered_json> reply = fetch_branches(config, recorder());
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().code, "release_service_unavailable");
  EXPECT_EQ(reply.error().message,
            "error sending request for url (https://127.0.0.1:1/tracker/latest-version?"
            "platform=windows&branch=production)");
  EXPECT_EQ(pauses_, (std::vector<long>{1, 2, 4}));
}

TEST(ReleaseErrorCodeTest, KindDecidesTheCodeAlsoUnderAddedContext) {
  // The code follows the error kind: context replaces the message but not the code, and an
  // http_not_found error maps to manifest_download_failed with its text unchanged.
  const Error invalid =
      Error("Release 1 has an incompatible manifest: x", ErrorKind::invalid_release_manifest);
  const Error unavailable = Error("Release 1 has no compatible Windows build: x",
                                  ErrorKind::platform_release_unavailable);
  EXPECT_EQ(release_error_code(invalid).code, "release_manifest_invalid");
  EXPECT_EQ(release_error_code(invalid.context("install")),
            (CommandError{"release_manifest_invalid", "install"}));
  EXPECT_EQ(release_error_code(unavailable.context("update")).code, "platform_release_unavailable");
  EXPECT_EQ(release_error_code(Error("HTTP status client error (404 Not Found) for url (x)",
                                     ErrorKind::http_not_found)),
            (CommandError{"manifest_download_failed",
                          "HTTP status client error (404 Not Found) for url (x)"}));
}

}  // namespace
}  // namespace rovendal
