// Hand-made requests against the sign-in's loopback callback server.

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "raw_http.h"
#include "steam/callback_server.h"
#include "steam/sign_in_page.h"

namespace rovendal::steam {
namespace {

using test_support::get_request;
using test_support::RawConnection;
using test_support::send_and_read;
using test_support::status_line;

// The state the server expects, 32 hex characters; cases below change one character or its
// position to get it rejected.
constexpr const char* kState = "0123456789abcdef0123456789abcdef";

// Each test listens on a fresh loopback port and runs the server on another thread; its lambdas
// read this fixture's members, so confirmed_pairs_ is read only after outcome_ is ready.
class CallbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto listener = platform::listen_on_loopback();
    ASSERT_TRUE(listener.ok());
    listener_ = std::move(listener).value();
    port_ = *listener_->local_port();
    // return_to_ carries the real port and state, as an assertion must echo it back exactly.
    return_to_ = "http://127.0.0.1:" + std::to_string(port_) + "/steam/callback?state=" + kState;
  }
  void TearDown() override {
    // Cancels any wait still running, then blocks until the server thread returns, so it never
    // outlives the members its lambdas use.
    end_ = WaitEnd::cancelled;
    if (outcome_.valid())
      outcome_.wait();
  }

  // head_limit bounds how long one connection may take to send its request head, 10,000 ms by
  // default.
  void start(std::chrono::milliseconds head_limit = std::chrono::milliseconds(10'000)) {
    outcome_ = std::async(std::launch::async, [this, head_limit] {
      return serve_sign_in_callback(
          CallbackServer{*listener_, kState, return_to_, provider_,
                         [this](const CallbackPairs& pairs) -> Result<void> {
                           // Records the pairs the server asked to confirm and answers with the
                           // result the test chose, instead of a real check with the provider.
                           confirmed_pairs_ = pairs;
                           return confirm_result_;
                         },
                         [this] { return end_.load(); }, head_limit});
    });
  }
  bool still_waiting() {
    // A zero wait does not block; timeout means the server has no outcome yet.
    return outcome_.wait_for(std::chrono::milliseconds(0)) == std::future_status::timeout;
  }

  // The query of an assertion the provider would send back for this sign-in.
  std::string assertion_target(const std::string& state = kState) {
    // The claimed id is the provider's prefix plus a fixed account number, which the successful
    // test expects back as the outcome.
    const std::string id = provider_.claimed_id_prefix() + "76561197960287930";
    return "/steam/callback?state=" + state + "&" +
           form_urlencode_pairs(
               {{"openid.ns", std::string(kOpenIdNamespace)},
                {"openid.mode", "id_res"},
                {"openid.op_endpoint", provider_.login_endpoint()},
                {"openid.return_to", return_to_},
                {"openid.claimed_id", id},
                {"openid.identity", id},
                {"openid.response_nonce", "n"},
                {"openid.signed", "op_endpoint,claimed_id,identity,return_to,response_nonce"},
                {"openid.sig", "s"}});
  }

  OpenIdProvider provider_{"https://127.0.0.1:1"};
  std::unique_ptr<platform::TcpListener> listener_;
  std::uint16_t port_ = 0;
  std::string return_to_;
  // Atomic since the test thread writes it while the server thread reads it.
  std::atomic<WaitEnd> end_{WaitEnd::none};
  Result<void> confirm_result_ = success();
  CallbackPairs confirmed_pairs_;
  std::future<Result<std::string>> outcome_;
};

// Bodies expected for requests that can't be parsed and for callbacks whose state does not match.
const std::string kUnreadablePage = render_sign_in_page(false, "The request could not be read.");
const std::string kExpiredPage =
    render_sign_in_page(false, "This sign-in link has expired. Start again from Rovendal Manager.");

// Every bad request gets a full response with a matching Content-Length and the server keeps
// waiting; only the valid assertion at the end finishes the wait.
TEST_F(CallbackServerTest, MalformedRequestsAreAnsweredAndTheWaitGoesOn) {
  start();
  struct Case {
    const char* name;
    std::string request;
    std::string status;
    std::string body;
    bool close_after_sending = false;  // else the server waits for the rest of the head
  };
  // A request line long enough to pass the head size cap before any line end arrives.
  const std::string huge =
      "GET /steam/callback?state=" + std::string(16'400, 'a') + " HTTP/1.1\r\n\r\n";
  // A head that does end in a blank line is still rejected when its total size passes the cap.
  const std::string full_head_over_cap =
      "GET / HTTP/1.1\r\nX: " + std::string(16'380, 'b') + "\r\n\r\n";
  // Unparseable input gets the unreadable page, other paths and a callback without a query get an
  // empty 404, and a callback query lacking the exact state first gets the expired page; a second
  // state value or one after # does not count.
  const Case cases[] = {
      {"POST", "POST /steam/callback?state=x HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request",
       kUnreadablePage},
      {"lower-case get", "get /steam/callback?state=x HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request",
       kUnreadablePage},
      {"no target", "GET\r\n\r\n", "HTTP/1.1 400 Bad Request", kUnreadablePage},
      {"not UTF-8", "GET /steam/callback?state=\xFF HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request",
       kUnreadablePage},
      {"not UTF-8 after the head", "GET /x HTTP/1.1\r\n\r\n\xC3", "HTTP/1.1 400 Bad Request",
       kUnreadablePage},
      {"request above the cap", huge, "HTTP/1.1 400 Bad Request", kUnreadablePage},
      {"complete head above the cap", full_head_over_cap, "HTTP/1.1 400 Bad Request",
       kUnreadablePage},
      {"other path", get_request("/favicon.ico"), "HTTP/1.1 404 Not Found", ""},
      {"callback without query", get_request("/steam/callback"), "HTTP/1.1 404 Not Found", ""},
      {"callback path longer", get_request("/steam/callbackx?state=1"), "HTTP/1.1 404 Not Found",
       ""},
      {"empty query", get_request("/steam/callback?"), "HTTP/1.1 400 Bad Request", kExpiredPage},
      {"state one character off",
       get_request("/steam/callback?state=0123456789abcdef0123456789abcdee"),
       "HTTP/1.1 400 Bad Request", kExpiredPage},
      {"right state only second",
       get_request(std::string("/steam/callback?state=x&state=") + kState),
       "HTTP/1.1 400 Bad Request", kExpiredPage},
      {"right state only in the fragment",
       get_request(std::string("/steam/callback?a=1#state=") + kState), "HTTP/1.1 400 Bad Request",
       kExpiredPage},
      {"bare line feeds", "GET /x HTTP/1.1\n\n", "HTTP/1.1 400 Bad Request", kUnreadablePage, true},
  };
  // Each case uses its own connection; the response is split at the first blank line to check the
  // body and its Content-Length.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(port_);
    connection.send_bytes(c.request);
    // Half-closing tells the server no more bytes are coming; bare line feeds never form a CRLF
    // head, so without it the server would wait on.
    if (c.close_after_sending)
      connection.finish_sending();
    const std::string response = connection.read_all();
    EXPECT_EQ(status_line(response), c.status);
    const std::size_t body_at = response.find("\r\n\r\n");
    ASSERT_NE(body_at, std::string::npos) << response.substr(0, 200);
    EXPECT_EQ(response.substr(body_at + 4), c.body);
    EXPECT_NE(response.find("\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(still_waiting());
  }
  {
    // A head cut short by the peer's half-close is still answered with 400.
    SCOPED_TRACE("peer closes before the blank line");
    RawConnection early(port_);
    early.send_bytes("GET /steam/callback?state=");
    early.finish_sending();
    EXPECT_EQ(status_line(early.read_all()), "HTTP/1.1 400 Bad Request");
  }
  {
    // A peer that closes without reading its answer must not end the wait.
    SCOPED_TRACE("peer goes away without reading");
    RawConnection gone(port_);
    gone.send_bytes("GET /x HTTP/1.1\r\n\r\n");
    gone.close();
  }
  EXPECT_TRUE(still_waiting());

  // Only now does a valid assertion arrive: the answer is 200 with the success page, the outcome
  // is the account number, and the confirmed pairs include the state.
  const std::string response = send_and_read(port_, get_request(assertion_target()));
  EXPECT_EQ(status_line(response), "HTTP/1.1 200 OK");
  EXPECT_NE(response.find("<h1>Steam connected</h1>"), std::string::npos);
  const auto outcome = outcome_.get();
  ASSERT_TRUE(outcome.ok()) << outcome.error().full_text();
  EXPECT_EQ(*outcome, "76561197960287930");
  EXPECT_EQ(confirmed_pairs_.at("state"), kState);
}

// A connection that sends nothing is answered 400 once the 200 ms limit passes, and the server
// still serves the next request.
TEST_F(CallbackServerTest, SilentConnectionGetsTheUnreadablePageAfterItsLimit) {
  start(std::chrono::milliseconds(200));
  RawConnection silent(port_);
  EXPECT_EQ(status_line(silent.read_all()), "HTTP/1.1 400 Bad Request");
  EXPECT_TRUE(still_waiting());
  EXPECT_EQ(status_line(send_and_read(port_, get_request("/other"))), "HTTP/1.1 404 Not Found");
}

// With the right state the answer is 200 even when confirmation fails; the page shows the error
// with its cause after ': ', while the outcome's own text leaves the cause out.
TEST_F(CallbackServerTest, RightStateWithAFailedCheckEndsWithThePageOfTheError) {
  confirm_result_ = Error("Steam could not confirm the sign-in").caused_by(Error("HTTP 500"));
  start();
  const std::string response = send_and_read(port_, get_request(assertion_target()));
  EXPECT_EQ(status_line(response), "HTTP/1.1 200 OK");
  EXPECT_NE(response.find("<p>Steam could not confirm the sign-in: HTTP 500</p>"),
            std::string::npos);
  const auto outcome = outcome_.get();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().text(), "Steam could not confirm the sign-in");
}

// openid.mode=cancel with the right state ends the wait as a cancelled error without calling the
// confirm step.
TEST_F(CallbackServerTest, ProviderCancelIsTheCancelledKind) {
  start();
  const std::string response = send_and_read(
      port_, get_request(std::string("/steam/callback?state=") + kState + "&openid.mode=cancel"));
  EXPECT_NE(response.find("<p>Steam sign-in was cancelled.</p>"), std::string::npos);
  const auto outcome = outcome_.get();
  ASSERT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.error().has_kind(ErrorKind::cancelled));
  EXPECT_TRUE(confirmed_pairs_.empty());  // nothing to confirm
}

// A cancel arriving while a head is half read ends the wait; that connection gets no answer, and
// once the listener is gone the peer reads nothing.
TEST_F(CallbackServerTest, CancelEndsTheWaitAndAnUnfinishedConnectionGetsNoAnswer) {
  start();
  RawConnection unfinished(port_);
  unfinished.send_bytes("GET /steam/callback?state=");
  // The server is reading this head when the cancel comes.
  end_ = WaitEnd::cancelled;
  const auto outcome = outcome_.get();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().text(), "Steam sign-in was cancelled.");
  EXPECT_TRUE(outcome.error().has_kind(ErrorKind::cancelled));
  listener_.reset();  // as the sign-in does once its wait is over
  EXPECT_EQ(unfinished.read_all(), "");
}

// A timed-out wait ends with an error not of the cancelled kind, so the two outcomes can be told
// apart.
TEST_F(CallbackServerTest, TimeOutEndsTheWait) {
  start();
  end_ = WaitEnd::timed_out;
  const auto outcome = outcome_.get();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().text(), "Steam sign-in timed out. Try connecting again.");
  EXPECT_FALSE(outcome.error().has_kind(ErrorKind::cancelled));
}

// Texts of unequal length compare false, and two empty texts compare equal.
TEST(EqualInConstantTime, ComparesWholeTexts) {
  EXPECT_TRUE(equal_in_constant_time("abc", "abc"));
  EXPECT_FALSE(equal_in_constant_time("abc", "abd"));
  EXPECT_FALSE(equal_in_constant_time("abc", "ab"));
  EXPECT_TRUE(equal_in_constant_time("", ""));
}

}  // namespace
}  // namespace rovendal::steam
