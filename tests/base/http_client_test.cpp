#include "base/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "base/http_get.h"
#include "loopback_fixture.h"

namespace rovendal {
namespace {

using release_service::Fixture;
using release_service::LoopbackServices;
using release_service::ReleaseService;
using release_service::Route;
using release_service::ScriptedResponse;
using Framing = ScriptedResponse::Framing;

// A stall that only the end of the test (the service stopping) ends, so no time-out of the client
// races it.
constexpr std::chrono::milliseconds kUntilTheServiceStops = std::chrono::hours(1);

ScriptedResponse body_of(std::uint64_t size, Framing framing = Framing::content_length) {
  ScriptedResponse answer;
  answer.repeat_count = size;
  answer.framing = framing;
  return answer;
}

ScriptedResponse status_of(int status) {
  ScriptedResponse answer;
  answer.status = status;
  answer.body = "{}";
  return answer;
}

ScriptedResponse redirect_to(std::string location) {
  ScriptedResponse answer = status_of(302);
  answer.headers = {{"Location", std::move(location)}};
  return answer;
}

// One loopback HTTPS service answering "/r" from the route the test sets; pauses are recorded.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto services = LoopbackServices::create();
    ASSERT_TRUE(services.ok()) << services.error().full_text();
    services_ = std::move(services).value();
    ASSERT_TRUE(services_->start(Fixture{}).ok());
  }

  void answer(std::vector<ScriptedResponse> responses) {
    service().set_routes({Route{"/r", {}, std::nullopt, std::move(responses)}});
  }
  ReleaseService& service() { return services_->primary(); }
  std::string url() { return service().origin() + "/r"; }

  HttpClient client(NetworkConfig config) {
    auto built = HttpClient::build(
        config, [this](std::chrono::seconds pause) { pauses_.push_back(pause.count()); });
    EXPECT_TRUE(built.ok());
    return std::move(built).value();
  }
  HttpClient client() { return client(services_->config()); }

  std::unique_ptr<LoopbackServices> services_;
  std::vector<long> pauses_;
};

// The number of connections that carried the service's requests so far.
std::size_t connections_used(const ReleaseService& service) {
  std::set<int> ports;
  for (const auto& request : service.requests())
    ports.insert(request.client_port);
  return ports.size();
}

TEST_F(HttpClientTest, ClientsBuiltFromOneConfigurationShareTheirConnection) {
  answer({body_of(10)});
  const NetworkConfig config = services_->config();
  for (int i = 0; i < 3; ++i) {
    HttpClient fresh = client(config);  // as each command builds its own
    ASSERT_TRUE(get_body_limited(fresh, url(), 100).ok());
    ASSERT_TRUE(get_body_limited(fresh, url(), 100).ok());
  }
  EXPECT_EQ(service().requests().size(), 6u);
  EXPECT_EQ(connections_used(service()), 1u);
}

TEST_F(HttpClientTest, ConfigurationsMadeApartKeepTheirConnectionsApart) {
  answer({body_of(10)});
  for (int i = 0; i < 2; ++i) {
    const NetworkConfig config = services_->config();  // a configuration of its own each time
    HttpClient fresh = client(config);
    ASSERT_TRUE(get_body_limited(fresh, url(), 100).ok());
    ASSERT_TRUE(get_body_limited(fresh, url(), 100).ok());
  }
  EXPECT_EQ(connections_used(service()), 2u);
}

// Requests of one configuration reuse libcurl's handles: each request starts from nothing the one
// before it set, whatever that one asked for and however it ended.
TEST_F(HttpClientTest, EachRequestStartsAfreshAfterTheOneBefore) {
  answer({body_of(5000)});
  HttpClient shared = client();
  const auto whole_body = [&] {
    Result<std::string> body = get_body_limited(shared, url(), 10'000);
    ASSERT_TRUE(body.ok()) << body.error().full_text();
    EXPECT_EQ(body->size(), 5000u);
  };
  const std::function<void()> earlier[] = {
      [&] { EXPECT_FALSE(get_body_limited(shared, url(), 100).ok()); },  // a smaller limit
      [&] {
        EXPECT_FALSE(get_with_retry(shared, url(), 10'000, [](ByteBuffer&) -> Result<void> {
                       return Error("disk full");
                     }).ok());
      },
      [&] {
        HttpRequestOptions options;
        options.abandon = [] { return true; };
        options.timeout = std::chrono::milliseconds(1);
        (void)shared.attempt_request(url(), 10'000, {}, {}, options);
      },
      [&] {
        HttpRequestOptions options;
        options.form_body = "a=1";
        (void)shared.attempt_request(url(), 10'000, {}, {}, options);
      },
  };
  for (const auto& request : earlier) {
    request();
    whole_body();
  }
}

struct SizeCase {
  std::string name;
  ScriptedResponse answer;
  bool passes;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << c.name;
}

class BodyLimitTest : public HttpClientTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BodyLimitTest, ExactlyTheLimitPassesAndOneByteMoreFails) {
  answer({GetParam().answer});
  Result<std::string> body = get_body_limited(client(), url(), kOneMebibyte);
  if (GetParam().passes) {
    ASSERT_TRUE(body.ok()) << body.error().full_text();
    EXPECT_EQ(body->size(), kOneMebibyte);
  } else {
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error().text(), "HTTP response is larger than the allowed limit");
  }
  EXPECT_EQ(service().request_count("/r"), 1u);  // size failures are not retried
  EXPECT_TRUE(pauses_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyLimitTest,
    ::testing::Values(
        SizeCase{"DeclaredExactly", body_of(kOneMebibyte), true},
        SizeCase{"DeclaredOneMore", body_of(kOneMebibyte + 1), false},
        SizeCase{"ChunkedExactly", body_of(kOneMebibyte, Framing::chunked), true},
        SizeCase{"ChunkedOneMore", body_of(kOneMebibyte + 1, Framing::chunked), false},
        SizeCase{"UntilCloseOneMore", body_of(kOneMebibyte + 1, Framing::until_close), false},
        SizeCase{"DeclaresTwoMebibytesSendsLittle",
                 [] {
                   ScriptedResponse small = body_of(10);
                   small.declared_length = 2 * kOneMebibyte;
                   return small;
                 }(),
                 false}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpClientTest, NotFoundIsAnsweredAtOnce) {
  answer({status_of(404)});
  Result<std::string> body = get_body_limited(client(), url(), kOneMebibyte);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().text(),
            "HTTP status client error (404 Not Found) for url (" + url() + ")");
  EXPECT_TRUE(body.error().has_kind(ErrorKind::http_not_found));
  EXPECT_EQ(service().request_count("/r"), 1u);
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(HttpClientTest, ServerErrorIsTriedThreeTimesWithGrowingPauses) {
  answer({status_of(500)});
  Result<std::string> body = get_body_limited(client(), url(), kOneMebibyte);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().text(),
            "HTTP status server error (500 Internal Server Error) for url (" + url() + ")");
  EXPECT_EQ(service().request_count("/r"), 3u);
  EXPECT_EQ(pauses_, (std::vector<long>{1, 2, 4}));
}

TEST_F(HttpClientTest, FailureThenSuccessReturnsTheSecondAnswer) {
  ScriptedResponse ok;
  ok.body = "fine";
  answer({status_of(503), ok});
  Result<std::string> body = get_body_limited(client(), url(), kOneMebibyte);
  ASSERT_TRUE(body.ok()) << body.error().full_text();
  EXPECT_EQ(*body, "fine");
  EXPECT_EQ(pauses_, (std::vector<long>{1}));
}

TEST_F(HttpClientTest, NoAnswerWithinTheRequestTimeOutIsRetried) {
  ScriptedResponse stalled = status_of(200);
  stalled.stall_before_head = kUntilTheServiceStops;
  answer({stalled});
  NetworkConfig config = services_->config();
  // Whether the limit ends the handshake or the wait for the head, the request is retried.
  config.request_timeout = std::chrono::milliseconds(300);
  Result<std::string> body = get_body_limited(client(config), url(), kOneMebibyte);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().text(), "error sending request for url (" + url() + ")");
  EXPECT_TRUE(body.error().has_kind(ErrorKind::timed_out));
  EXPECT_EQ(pauses_, (std::vector<long>{1, 2, 4}));
}

TEST_F(HttpClientTest, BodyFailuresAfterTheHeadAreNotRetried) {
  ScriptedResponse stalled = body_of(1000);
  stalled.stall_mid_body = kUntilTheServiceStops;
  ScriptedResponse cut = body_of(200'000);
  cut.close_after_bytes = 1000;
  for (const ScriptedResponse& fault : {stalled, cut}) {
    answer({fault});
    NetworkConfig config = services_->config();
    // Long enough for the handshake and the head on a busy machine: only the stalled body, which
    // never ends, runs into it.
    config.request_timeout = std::chrono::seconds(5);
    Result<std::string> body = get_body_limited(client(config), url(), kOneMebibyte);
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error().text(), "request or response body error");
  }
  EXPECT_EQ(service().request_count("/r"), 2u);
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(HttpClientTest, RefusedConnectionAndUnparsableAddressFailEveryAttempt) {
  Result<std::string> refused = get_body_limited(client(), "https://127.0.0.1:1/x", kOneMebibyte);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "error sending request for url (https://127.0.0.1:1/x)");
  Result<std::string> unparsable = get_body_limited(client(), "no address", kOneMebibyte);
  ASSERT_FALSE(unparsable.ok());
  EXPECT_EQ(unparsable.error().full_text(), "builder error: relative URL without a base");
  EXPECT_EQ(pauses_, (std::vector<long>{1, 2, 4, 1, 2, 4}));
}

TEST_F(HttpClientTest, PlainHttpIsNeverUsedNotEvenAfterARedirect) {
  Result<std::string> direct =
      get_body_limited(client(), "http://127.0.0.1:" + std::to_string(service().port()) + "/r", 10);
  ASSERT_FALSE(direct.ok());
  EXPECT_THAT(direct.error().text(), ::testing::StartsWith("error sending request for url (http:"));
  answer({redirect_to("http://127.0.0.1:{port}/r")});
  Result<std::string> redirected = get_body_limited(client(), url(), 10);
  ASSERT_FALSE(redirected.ok());
  EXPECT_EQ(redirected.error().text(), "error following redirect for url (" + url() + ")");
  EXPECT_EQ(service().request_count("/r"), 3u);  // plain http reached the service never
}

TEST_F(HttpClientTest, RedirectsAreFollowedToAnotherPortAtMostTenTimes) {
  ScriptedResponse ok;
  ok.body = "other";
  auto other = services_->start(Fixture{{Route{"/x", {}, std::nullopt, {ok}}}});
  ASSERT_TRUE(other.ok());
  answer({redirect_to((*other)->origin() + "/x")});
  std::string final_url;
  std::string body;
  Result<HttpHead> head = get_with_retry(
      client(), url(), 100,
      [&body](ByteBuffer& chunk) -> Result<void> {
        body.append(chunk.view());
        return success();
      },
      [&final_url](const HttpHead& head) -> Result<void> {
        final_url = head.final_url;
        return success();
      });
  ASSERT_TRUE(head.ok()) << head.error().full_text();
  EXPECT_EQ(body, "other");
  EXPECT_EQ(final_url, (*other)->origin() + "/x");

  answer({redirect_to("/r")});  // a loop
  Result<std::string> looping = get_body_limited(client(), url(), 100);
  ASSERT_FALSE(looping.ok());
  EXPECT_EQ(looping.error().text(), "error following redirect for url (" + url() + ")");
}

TEST_F(HttpClientTest, CertificatesAreVerified) {
  answer({status_of(200)});
  NetworkConfig untrusting = services_->config();
  untrusting.extra_ca_file.reset();
  Result<std::string> body = get_body_limited(client(untrusting), url(), 100);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().text(), "error sending request for url (" + url() + ")");
}

TEST_F(HttpClientTest, SinkFailureStopsTheTransferAndIsReturnedUnchanged) {
  // Larger than the chunks the sink gets, so that a transfer going on would receive more.
  constexpr std::uint64_t kBody = 4 * kOneMebibyte;
  answer({body_of(kBody)});
  std::uint64_t received = 0;
  Result<HttpHead> head =
      get_with_retry(client(), url(), kBody, [&received](ByteBuffer& chunk) -> Result<void> {
        received += chunk.size();
        if (received > 1000)
          return Error("disk full");
        return success();
      });
  ASSERT_FALSE(head.ok());
  EXPECT_EQ(head.error().text(), "disk full");
  EXPECT_LT(received, kBody);
  EXPECT_EQ(service().request_count("/r"), 1u);
}

// The body as the sink got it: each chunk's size and when it came.
struct ReceivedChunks {
  std::vector<std::uint64_t> sizes;
  std::vector<std::chrono::steady_clock::time_point> times;

  std::uint64_t total() const {
    std::uint64_t sum = 0;
    for (std::uint64_t size : sizes)
      sum += size;
    return sum;
  }
  // When the sink had received at least `bytes`.
  std::chrono::steady_clock::time_point time_of(std::uint64_t bytes) const {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      sum += sizes[i];
      if (sum >= bytes)
        return times[i];
    }
    return times.back();
  }
};

// libcurl reads one TLS record (at most 16 KiB) at a time; what piles up while the sink is busy
// reaches it in chunks larger than that, so a large download makes few calls.
TEST_F(HttpClientTest, BodyPilingUpWhileTheSinkIsBusyComesInLargerChunks) {
  constexpr std::uint64_t kBody = 4 * kOneMebibyte;
  constexpr std::uint64_t kTlsRecord = 16 * 1024;
  answer({body_of(kBody)});
  ReceivedChunks chunks;
  Result<HttpHead> head =
      get_with_retry(client(), url(), kBody, [&chunks](ByteBuffer& chunk) -> Result<void> {
        if (chunks.sizes.empty())  // a slow disk: the service sends on meanwhile
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        chunks.sizes.push_back(chunk.size());
        chunks.times.push_back(std::chrono::steady_clock::now());
        return success();
      });
  ASSERT_TRUE(head.ok()) << head.error().full_text();
  EXPECT_EQ(chunks.total(), kBody);
  EXPECT_GT(*std::max_element(chunks.sizes.begin(), chunks.sizes.end()), kTlsRecord);
}

// A sink that keeps each chunk by swapping it out, handing back a buffer with bytes of its own in
// it, gets the body whole and in order: the reader neither keeps nor re-sends what it swapped away,
// and drops the bytes handed back.
TEST_F(HttpClientTest, ChunksSwappedOutBySinkArriveWholeAndInOrder) {
  constexpr std::uint64_t kBody = 3 * kOneMebibyte;
  ScriptedResponse response = body_of(kBody - 6);
  response.body = "first:";
  answer({response});
  std::vector<ByteBuffer> kept;
  Result<HttpHead> head =
      get_with_retry(client(), url(), kBody, [&kept](ByteBuffer& chunk) -> Result<void> {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // lets chunks grow
        ByteBuffer handed_back(64 * 1024);
        handed_back.append("JUNK");
        kept.emplace_back().swap(chunk);
        chunk.swap(handed_back);
        return success();
      });
  ASSERT_TRUE(head.ok()) << head.error().full_text();
  std::string body;
  for (const ByteBuffer& chunk : kept)
    body.append(chunk.view());
  EXPECT_EQ(body, "first:" + std::string(kBody - 6, 'x'));
  EXPECT_GT(kept.size(), 1u);
}

// Bytes are not held back for a fuller chunk: what came before the service paused reaches the sink
// long before the pause ends (with a framing that declares the length and one that does not).
TEST_F(HttpClientTest, BytesBeforeAPauseReachTheSinkBeforeThePauseEnds) {
  constexpr std::uint64_t kBody = 256 * 1024;
  constexpr auto kPause = std::chrono::milliseconds(800);
  for (Framing framing : {Framing::content_length, Framing::chunked}) {
    ScriptedResponse pausing = body_of(kBody, framing);
    pausing.stall_mid_body = kPause;
    answer({pausing});
    ReceivedChunks chunks;
    Result<HttpHead> head =
        get_with_retry(client(), url(), kBody, [&chunks](ByteBuffer& chunk) -> Result<void> {
          chunks.sizes.push_back(chunk.size());
          chunks.times.push_back(std::chrono::steady_clock::now());
          return success();
        });
    ASSERT_TRUE(head.ok()) << head.error().full_text();
    EXPECT_EQ(chunks.total(), kBody);
    // The first half is sent before the pause: held back, it would come with the second.
    EXPECT_GE(chunks.time_of(kBody) - chunks.time_of(kBody / 2), kPause / 2);
  }
}

TEST_F(HttpClientTest, JsonReadTellsSyntaxFailuresFromTransferFailures) {
  ScriptedResponse bom;
  bom.body = "{}";
  bom.byte_order_mark = true;
  answer({bom});
  Result<nlohmann::json> refused = get_json_limited(client(), url(), kOneMebibyte);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), ErrorKind::invalid_data);

  answer({body_of(0)});
  Result<nlohmann::json> empty = get_json_limited(client(), url(), kOneMebibyte);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().text(), "EOF while parsing a value at line 1 column 1");

  answer({body_of(kOneMebibyte + 1)});
  Result<nlohmann::json> oversized = get_json_limited(client(), url(), kOneMebibyte);
  ASSERT_FALSE(oversized.ok());
  EXPECT_NE(oversized.error().kind(), ErrorKind::invalid_data);
}

TEST(NetworkConfigTest, OnlyTestBuildsTakeAddressesAndCaFromTheEnvironment) {
  const std::map<std::string, std::string> environment = {
      {"ROVENDAL_RELEASE_SERVICE_URL", "https://127.0.0.1:1000"},
      {"ROVENDAL_FILE_STORE_URL", ""},
      {"ROVENDAL_CA_FILE", "/tmp/ca.pem"}};
  const NetworkConfig config =
      network_config(read_test_hooks([&](std::string_view name) -> std::optional<std::string> {
        auto found = environment.find(std::string(name));
        if (found == environment.end())
          return std::nullopt;
        return found->second;
      }));
  const NetworkConfig compiled = compiled_in_network_config();
  EXPECT_EQ(config.release_service_url, "https://127.0.0.1:1000");
  EXPECT_EQ(config.file_store_url, compiled.file_store_url);  // empty counts as unset
  EXPECT_EQ(config.release_store_url, compiled.release_store_url);
  EXPECT_EQ(config.extra_ca_file, std::optional<std::string>("/tmp/ca.pem"));
  EXPECT_EQ(config.connect_timeout, std::chrono::seconds(15));
  EXPECT_EQ(config.request_timeout, std::chrono::seconds(300));
}

}  // namespace
}  // namespace rovendal
