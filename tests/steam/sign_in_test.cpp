// Whole sign-ins against a real OpenID provider (python3-openid behind loopback HTTPS).

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "base/url.h"
#include "provider_fixture.h"
#include "raw_http.h"
#include "services/error_log.h"
#include "steam/confirmation.h"
#include "steam/steam_account_file.h"
#include "steam/steam_commands.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::steam {
namespace {

using test_support::callback_address;
using test_support::get_request;
using test_support::send_and_read;
using test_support::split_callback;
using test_support::status_line;

// The account id the test provider asserts on success, and the id seed_persona files a name under.
constexpr const char* kId = "76561197960287930";

// Keeps the events and hands the sign-in address to whoever waits for it.
class RecordingEvents final : public services::EventSink {
 public:
  // Every event is recorded under the lock and all waiters are woken, so wait_for_url sees the
  // sign-in address as soon as connect_steam emits it.
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(event, std::move(payload_json));
    changed_.notify_all();
  }
  // This waits up to two minutes for any event and returns the last one's payload read as a JSON
  // string, or "" on timeout. Because it takes the last event, loops call clear() between runs so
  // an old address is not returned.
  std::string wait_for_url() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::minutes(2), [this] { return !events_.empty(); });
    if (events_.empty())
      return "";
    return nlohmann::json::parse(events_.back().second).get<std::string>();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // A copy is returned under the lock, so the caller can inspect it while the sign-in thread may
  // still emit.
  std::vector<std::pair<std::string, std::string>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, std::string>> events_;
};

class SignInTest : public test_support::MachineFixture {
 protected:
  // Each test gets its own provider under the fixture root, and the network config is pointed at
  // that provider's origin and its freshly made CA. An ASSERT failure here skips the test body.
  void SetUp() override {
    MachineFixture::SetUp();
    provider_ = std::make_unique<test_support::OpenIdProviderProcess>(root());
    ASSERT_TRUE(provider_->ok()) << "the OpenID provider did not start";
    network_ = compiled_in_network_config();
    network_.steam_openid_url = provider_->origin();
    network_.extra_ca_file = provider_->ca_file();
    page_file_ = root() + "/browser-page.txt";
  }
  // The cancel comes first so a connect_steam still waiting ends. The browser threads are then
  // joined, because destroying a joinable std::thread terminates the program. Only after that is
  // the provider stopped.
  void TearDown() override {
    state_.cancel();
    for (std::thread& browser : browsers_)
      browser.join();
    provider_.reset();
    MachineFixture::TearDown();
  }

  // A browser that follows the address to the provider and back to the callback.
  UrlOpener following_browser() {
    return [this](const std::string& url) -> Result<void> {
      browsers_.emplace_back([this, url] {
        const std::string command = "ROVENDAL_CA_FILE='" + provider_->ca_file() +
                                    "' /usr/bin/python3 '" + ROVENDAL_BROWSER_STAND_IN +
                                    "' --page-out '" + page_file_ + "' '" + url + "'";
        (void)std::system(command.c_str());
      });
      return success();
    };
  }
  // A browser that never comes back.
  static UrlOpener idle_browser() {
    // With this opener the test itself plays the browser, through provider_answer and raw
    // requests.
    return [](const std::string&) -> Result<void> { return success(); };
  }

  // The opener and timings are stored in fixture members that the worker thread reads. A second
  // start would overwrite them, which is why the concurrent-sign-in test calls connect_steam
  // directly for its second attempt.
  std::future<Result<SteamConnection>> start(UrlOpener open_url,
                                             SignInTimings timings = SignInTimings{}) {
    open_url_ = std::move(open_url);
    timings_ = timings;
    // std::launch::async forces a separate thread, so the test thread stays free to act as the
    // browser while connect_steam waits for the callback.
    return std::async(std::launch::async, [this] {
      return connect_steam(
          SignInContext{machine(), network_, state_, events_, open_url_, timings_});
    });
  }
  Result<SteamConnection> sign_in(UrlOpener open_url) { return start(std::move(open_url)).get(); }

  std::string log_text() {
    return read_host_file(host(services::error_log_path(machine()).text()));
  }
  // Logged failures carry this suffix naming the log path, so expected texts are built with it.
  std::string logged(const std::string& text) {
    return text + " (logged to " + services::error_log_path(machine()).text() + ")";
  }
  // The file goes in the default Steam folder, where the persona lookup finds it when no registry
  // path is set.
  void seed_persona(const std::string& name) {
    const std::string folder = host("C:\\Program Files (x86)\\Steam") + "/config";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/loginusers.vdf")
        << "\"users\"\n{\n\t\"" << kId << "\"\n\t{\n\t\t\"PersonaName\"\t\"" << name
        << "\"\n\t}\n}\n";
  }

  // Follows the address that the page was given as far as the provider's redirect.
  CallbackPairs provider_answer(const std::string& url, test_support::CallbackTarget& target) {
    target = split_callback(callback_address(url, provider_->ca_file()));
    const std::string prefix = "/steam/callback?";
    return parse_callback_query(target.target.substr(prefix.size()));
  }
  // The pairs are re-encoded in CallbackPairs iteration order, which need not match the provider's
  // order. The tests rely on the callback not depending on key order.
  static std::string callback_target(const CallbackPairs& pairs) {
    std::vector<std::pair<std::string, std::string>> list(pairs.begin(), pairs.end());
    return "/steam/callback?" + form_urlencode_pairs(list);
  }

  std::unique_ptr<test_support::OpenIdProviderProcess> provider_;
  NetworkConfig network_;
  SignInState state_;
  RecordingEvents events_;
  UrlOpener open_url_;
  SignInTimings timings_;
  std::vector<std::thread> browsers_;
  std::string page_file_;
};

// This runs one full sign-in and then checks everything it should leave behind. That includes the
// stored connection, a single event, the browser's page, no pending address and an empty log.
TEST_F(SignInTest, SuccessStoresTheConnectionWithThePersonaName) {
  seed_persona("Long Hauler");
  const auto connection = sign_in(following_browser());
  ASSERT_TRUE(connection.ok()) << connection.error().full_text();
  EXPECT_EQ(connection->steam_id, kId);
  EXPECT_EQ(connection->persona_name, "Long Hauler");
  // The large lower bound rules out an unset zero time.
  EXPECT_GT(connection->verified_at, 1'600'000'000u);
  EXPECT_EQ(load_steam_connection(machine()), *connection);

  const auto events = events_.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "steam-sign-in-url");
  const std::string url = nlohmann::json::parse(events[0].second).get<std::string>();
  EXPECT_TRUE(url.starts_with(provider_->origin() + "/openid/login?openid.ns=")) << url;
  for (std::thread& browser : browsers_)
    browser.join();
  browsers_.clear();
  EXPECT_TRUE(test_support::read_text(page_file_).starts_with("200 OK\n"));
  EXPECT_NE(test_support::read_text(page_file_).find("<h1>Steam connected</h1>"),
            std::string::npos);

  // Afterwards nothing of the sign-in is left and nothing was logged.
  EXPECT_FALSE(state_.pending_sign_in_url());
  const auto reopened = reopen_steam_sign_in(machine(), state_, idle_browser());
  ASSERT_FALSE(reopened.ok());
  EXPECT_EQ(reopened.error().text(), "No Steam sign-in is in progress");
  EXPECT_EQ(log_text(), "");
}

// Each case scripts one provider fault and runs a whole sign-in. Only a cancel is left unlogged,
// and it alone has no log suffix.
TEST_F(SignInTest, ProviderOutcomesEndTheSignInAsTheyShould) {
  struct Case {
    const char* name;
    nlohmann::json script;
    std::string answer;  // the whole answer, or its start when `prefix`
    bool logged = true;
    bool prefix = false;
  };
  const std::string other_origin_id = "https://127.0.0.2/openid/id/" + std::string(kId);
  // The 500 case is matched by prefix because its message goes on with a URL whose port changes
  // from run to run.
  const Case cases[] = {
      {"provider cancel", {{"login", "cancel"}}, "Steam sign-in was cancelled.", false},
      {"is_valid false",
       {{"confirm", "invalid"}},
       "Steam did not confirm the sign-in. Try connecting again."},
      {"status 500",
       {{"confirm", "status_500"}},
       "Steam could not confirm the sign-in: HTTP status "
       "server error (500 Internal Server Error) for url (",
       true,
       true},
      {"oversized confirmation",
       {{"confirm", "oversized"}},
       "Steam returned an unexpected confirmation response."},
      {"over-declared confirmation",
       {{"confirm", "over_declared"}},
       "Steam returned an unexpected confirmation response."},
      {"claimed id of 16 digits",
       {{"claimed_id", provider_->origin() + "/openid/id/7656119796028793"}},
       "Steam did not return a valid Steam account ID."},
      {"claimed id of 18 digits",
       {{"claimed_id", provider_->origin() + "/openid/id/765611979602879300"}},
       "Steam did not return a valid Steam account ID."},
      {"claimed id of another origin",
       {{"claimed_id", other_origin_id}},
       "Steam did not return a valid Steam account ID."},
  };
  // The same provider serves every case. The log file is deleted at the end of each run so the
  // next case's "connect Steam" check sees only its own entries.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    provider_->script(c.script);
    const auto connection = sign_in(following_browser());
    ASSERT_FALSE(connection.ok());
    const std::string answer = connection.error().text();
    if (c.prefix) {
      EXPECT_TRUE(answer.starts_with(c.answer)) << answer;
      EXPECT_TRUE(answer.ends_with(logged(")"))) << answer;
    } else {
      EXPECT_EQ(answer, c.logged ? logged(c.answer) : c.answer);
    }
    EXPECT_EQ(log_text().find("connect Steam") != std::string::npos, c.logged) << log_text();
    EXPECT_FALSE(load_steam_connection(machine()));
    EXPECT_FALSE(state_.pending_sign_in_url());
    std::filesystem::remove(host(services::error_log_path(machine()).text()));
  }
}

// The provider holds the confirmation for 30 s against a 500 ms confirm_limit, so the sign-in must
// fail on its own limit. It reports this as a reach failure.
TEST_F(SignInTest, StalledConfirmationEndsAtItsLimit) {
  provider_->script({{"confirm", "stall"}, {"stall_seconds", 30}});
  SignInTimings timings;
  timings.confirm_limit = std::chrono::milliseconds(500);
  const auto connection = start(following_browser(), timings).get();
  ASSERT_FALSE(connection.ok());
  EXPECT_TRUE(
      connection.error().text().starts_with("Could not reach Steam to confirm the sign-in: "))
      << connection.error().text();
}

// The provider takes the confirmation request and never answers. A cancel, or the end of the
// sign-in's time, ends the sign-in at once rather than when the request next looks up (libcurl
// looks about once a second on a silent connection).
class SilentConfirmationTest : public SignInTest {
 protected:
  using Clock = std::chrono::steady_clock;
  // kPrompt is the most time allowed between the cancel or deadline and connect_steam returning.
  static constexpr auto kPrompt = std::chrono::milliseconds(400);

  // The provider writes the mark file when it starts holding the confirmation. That lets the tests
  // act only once the sign-in is really blocked on it.
  void SetUp() override {
    SignInTest::SetUp();
    provider_->script(
        {{"confirm", "stall"}, {"stall_seconds", 600}, {"stall_mark", stalled_mark()}});
  }
  std::string stalled_mark() { return root() + "/confirmation-stalled"; }
  // Where the provider sends the browser back to: the sign-in's port and the callback request.
  std::pair<std::uint16_t, std::string> way_back(const std::string& url) {
    test_support::CallbackTarget target;
    const CallbackPairs pairs = provider_answer(url, target);
    return {target.port, get_request(callback_target(pairs))};
  }
  // Comes back to the waiting sign-in as a browser would, and leaves the connection open for the
  // sign-in to answer or drop.
  static std::unique_ptr<test_support::RawConnection> come_back(
      const std::pair<std::uint16_t, std::string>& way) {
    auto browser = std::make_unique<test_support::RawConnection>(way.first);
    browser->send_bytes(way.second);
    return browser;
  }
  // This polls every 2 ms for the mark, giving up at until.
  bool confirmation_stalled(Clock::time_point until) {
    while (!std::filesystem::exists(stalled_mark())) {
      if (Clock::now() >= until)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

// The order matters: the browser comes back, the test waits until the confirmation is stalled, and
// only then cancels. So the time measured is how fast a cancel interrupts an in-flight
// confirmation.
TEST_F(SilentConfirmationTest, CancelEndsTheSignInPromptly) {
  auto running = start(idle_browser());
  const auto browser = come_back(way_back(events_.wait_for_url()));
  ASSERT_TRUE(confirmation_stalled(Clock::now() + std::chrono::seconds(30)));
  const Clock::time_point cancelled = Clock::now();
  cancel_steam_connect(state_);
  const auto connection = running.get();
  EXPECT_LT(Clock::now() - cancelled, kPrompt);
  ASSERT_FALSE(connection.ok());
  EXPECT_EQ(connection.error().text(), "Steam sign-in was cancelled.");
}

// With a 5 s wait limit, the browser returns 1.2 s before the deadline, so the deadline arrives
// while the confirmation is stalled. The result must follow within kPrompt of the deadline and is
// logged as a timeout.
TEST_F(SilentConfirmationTest, TimeOutEndsTheSignInPromptly) {
  SignInTimings timings;
  timings.wait_limit = std::chrono::milliseconds(5'000);
  const Clock::time_point started = Clock::now();
  auto running = start(idle_browser(), timings);
  const auto way = way_back(events_.wait_for_url());
  // The browser comes back a little before the time is up, so the confirmation is still waiting
  // when it ends.
  std::this_thread::sleep_until(started + timings.wait_limit - std::chrono::milliseconds(1'200));
  const auto browser = come_back(way);
  ASSERT_TRUE(confirmation_stalled(started + timings.wait_limit));
  const auto connection = running.get();
  EXPECT_LT(Clock::now() - (started + timings.wait_limit), kPrompt);
  ASSERT_FALSE(connection.ok());
  EXPECT_EQ(connection.error().text(), logged("Steam sign-in timed out. Try connecting again."));
}

// A cancel during the wait for the browser is a user choice. It is not logged, and it clears the
// pending address.
TEST_F(SignInTest, UserCancelEndsTheWaitUnlogged) {
  auto running = start(idle_browser());
  ASSERT_FALSE(events_.wait_for_url().empty());
  EXPECT_TRUE(state_.pending_sign_in_url());
  cancel_steam_connect(state_);
  const auto connection = running.get();
  ASSERT_FALSE(connection.ok());
  EXPECT_EQ(connection.error().text(), "Steam sign-in was cancelled.");
  EXPECT_EQ(log_text(), "");
  EXPECT_FALSE(state_.pending_sign_in_url());
}

// A cancel with no sign-in running must not carry over and end the next one.
TEST_F(SignInTest, CancelBeforeASignInDoesNotAffectIt) {
  cancel_steam_connect(state_);
  const auto connection = sign_in(following_browser());
  EXPECT_TRUE(connection.ok()) << connection.error().full_text();
}

// After a 300 ms timeout the provider can still be asked for the callback. However, the callback
// port is closed, so the late connect fails.
TEST_F(SignInTest, TimeOutIsLoggedAndClosesThePort) {
  SignInTimings timings;
  timings.wait_limit = std::chrono::milliseconds(300);
  auto running = start(idle_browser(), timings);
  const std::string url = events_.wait_for_url();
  const auto connection = running.get();
  ASSERT_FALSE(connection.ok());
  EXPECT_EQ(connection.error().text(), logged("Steam sign-in timed out. Try connecting again."));
  // The browser that comes back late finds nothing listening.
  test_support::CallbackTarget target;
  (void)provider_answer(url, target);
  // A zero port means the callback address could not be split, which would make the connect check
  // meaningless.
  ASSERT_NE(target.port, 0);
  test_support::RawConnection late(target.port);
  EXPECT_FALSE(late.connected());
}

// The second connect_steam runs on the test thread and is refused immediately, and this refusal is
// logged. The first run keeps its address and finishes normally when its callback arrives.
TEST_F(SignInTest, SecondSignInWhileOneWaitsIsRefusedAndTheFirstGoesOn) {
  auto first = start(idle_browser());
  const std::string url = events_.wait_for_url();
  const auto second =
      connect_steam(SignInContext{machine(), network_, state_, events_, idle_browser(), {}});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().text(), logged("Steam sign-in is already open in your browser"));
  EXPECT_EQ(state_.pending_sign_in_url(), url);  // the first still waits

  test_support::CallbackTarget target;
  const CallbackPairs pairs = provider_answer(url, target);
  EXPECT_EQ(status_line(send_and_read(target.port, get_request(callback_target(pairs)))),
            "HTTP/1.1 200 OK");
  EXPECT_TRUE(first.get().ok());
}

// In every case a stale state is refused first with a 400 expired page, and the sign-in keeps
// waiting. The tampered callback then gets a 200 failure page and a logged error. In the "both"
// case identity and claimed id agree again, so local checks pass and only the provider's
// confirmation refuses it.
TEST_F(SignInTest, TamperedAssertionsAreRefused) {
  struct Case {
    const char* name;
    std::string key;
    std::string value;
    std::string answer;
  };
  const std::string mismatch = "The Steam sign-in response does not match this request.";
  const Case cases[] = {
      {"return address", "openid.return_to", "http://127.0.0.1:1/steam/callback?state=x", mismatch},
      {"endpoint", "openid.op_endpoint", "https://127.0.0.1:1/openid/login", mismatch},
      {"claimed id changed after signing", "openid.claimed_id",
       provider_->origin() + "/openid/id/76561197960287931",
       "The Steam sign-in response is inconsistent."},
      {"identity and claimed id both changed", "both",
       provider_->origin() + "/openid/id/76561197960287931",
       "Steam did not confirm the sign-in. Try connecting again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto running = start(idle_browser());
    test_support::CallbackTarget target;
    CallbackPairs pairs = provider_answer(events_.wait_for_url(), target);
    // A stale state first: answered with the expired page, and the wait goes on.
    CallbackPairs stale = pairs;
    // The last character is flipped between '0' and '1', so the state always differs from the real
    // one.
    stale["state"].back() = stale["state"].back() == '0' ? '1' : '0';
    const std::string expired = send_and_read(target.port, get_request(callback_target(stale)));
    EXPECT_EQ(status_line(expired), "HTTP/1.1 400 Bad Request");
    EXPECT_NE(expired.find("This sign-in link has expired."), std::string::npos);

    if (c.key == "both") {
      pairs["openid.claimed_id"] = c.value;
      pairs["openid.identity"] = c.value;
    } else {
      pairs[c.key] = c.value;
    }
    const std::string page = send_and_read(target.port, get_request(callback_target(pairs)));
    EXPECT_EQ(status_line(page), "HTTP/1.1 200 OK");
    EXPECT_NE(page.find("<h1>Steam not connected</h1>"), std::string::npos);
    const auto connection = running.get();
    ASSERT_FALSE(connection.ok());
    EXPECT_EQ(connection.error().text(), logged(c.answer));
    EXPECT_FALSE(load_steam_connection(machine()));
    // Clearing drops this run's address so the next run's wait_for_url returns the new one.
    events_.clear();
  }
}

// The first sign-in confirms the assertion with the provider. Sending the same pairs again through
// confirm_sign_in, with a 30 s limit and a cancel check that always returns false, must be refused
// as unconfirmed.
TEST_F(SignInTest, AnAssertionIsConfirmedOnlyOnce) {
  auto running = start(idle_browser());
  test_support::CallbackTarget target;
  const CallbackPairs pairs = provider_answer(events_.wait_for_url(), target);
  EXPECT_EQ(status_line(send_and_read(target.port, get_request(callback_target(pairs)))),
            "HTTP/1.1 200 OK");
  ASSERT_TRUE(running.get().ok());

  // The same assertion presented again: the provider has already confirmed its nonce.
  auto client = HttpClient::build(network_);
  ASSERT_TRUE(client.ok());
  const auto replayed = confirm_sign_in(*client, OpenIdProvider(provider_->origin()), pairs,
                                        std::chrono::seconds(30), [] { return false; });
  ASSERT_FALSE(replayed.ok());
  EXPECT_EQ(replayed.error().text(), "Steam did not confirm the sign-in. Try connecting again.");
}

// An opener error is logged, but the address is still emitted and the sign-in keeps waiting, so
// the test can complete it as the browser.
TEST_F(SignInTest, BrowserThatCannotBeOpenedIsLoggedAndTheSignInWaits) {
  auto running = start([](const std::string&) -> Result<void> { return Error("no browser"); });
  const std::string url = events_.wait_for_url();
  test_support::CallbackTarget target;
  const CallbackPairs pairs = provider_answer(url, target);
  EXPECT_EQ(status_line(send_and_read(target.port, get_request(callback_target(pairs)))),
            "HTTP/1.1 200 OK");
  ASSERT_TRUE(running.get().ok());
  const std::string log = log_text();
  EXPECT_NE(log.find("] open Steam sign-in: no browser\n"), std::string::npos) << log;
  // The address carries the state: it is never written to the log.
  EXPECT_EQ(log.find("state"), std::string::npos) << log;
}

// Reopening passes the same pending address to the opener. An opener failure is returned as a
// logged error and does not end the sign-in, which is then ended by cancelling.
TEST_F(SignInTest, ReopenOpensTheWaitingAddressAgain) {
  std::vector<std::string> opened;
  auto running = start(idle_browser());
  const std::string url = events_.wait_for_url();
  ASSERT_TRUE(
      reopen_steam_sign_in(machine(), state_, [&](const std::string& again) -> Result<void> {
        opened.push_back(again);
        return success();
      }).ok());
  EXPECT_EQ(opened, std::vector<std::string>{url});
  const auto failed = reopen_steam_sign_in(
      machine(), state_, [](const std::string&) -> Result<void> { return Error("gone"); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text(), logged("gone"));
  cancel_steam_connect(state_);
  EXPECT_FALSE(running.get().ok());
}

}  // namespace
}  // namespace rovendal::steam
