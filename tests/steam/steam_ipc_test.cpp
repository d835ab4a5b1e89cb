// Steam sign-ins through the real `rovendal-installer --ipc-stdio` against a real OpenID provider.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "provider_fixture.h"
#include "raw_http.h"
#include "steam/openid_messages.h"
#include "support/child_process.h"
#include "support/ipc_stdio_session.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::steam {
namespace {

using test_support::IpcStdioSession;

// The same id that SetUp writes into loginusers.vdf, so the persona name "Night Driver" can be
// found for it.
constexpr const char* kId = "76561197960287930";

class SteamIpcTest : public test_support::MachineFixture {
 protected:
  // Each test gets its own OpenID provider process under the machine root, and a loginusers.vdf in
  // the machine's default Steam config folder.
  void SetUp() override {
    MachineFixture::SetUp();
    provider_ = std::make_unique<test_support::OpenIdProviderProcess>(root());
    ASSERT_TRUE(provider_->ok()) << "the OpenID provider did not start";
    const std::string folder = host("C:\\Program Files (x86)\\Steam") + "/config";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/loginusers.vdf")
        << "\"users\" { \"" << kId << "\" { \"PersonaName\" \"Night Driver\" } }";
  }
  // The provider process is stopped before the base fixture's teardown runs.
  void TearDown() override {
    provider_.reset();
    MachineFixture::TearDown();
  }

  // `browser` is the default browser the program opens the sign-in with.
  std::map<std::string, std::string> environment(const std::string& browser,
                                                 const std::string& timeout_ms = "") {
    // Points the program at the machine root, the provider's origin and its CA file. An empty
    // timeout_ms still sets the variable, to the empty text.
    return {{"ROVENDAL_MACHINE_ROOT", root()},
            test_support::own_processes_only(),
            {"ROVENDAL_STEAM_OPENID_URL", provider_->origin()},
            {"ROVENDAL_CA_FILE", provider_->ca_file()},
            {"ROVENDAL_STEAM_SIGN_IN_TIMEOUT_MS", timeout_ms},
            {"BROWSER", browser}};
  }
  // The shape of a logged error's text: the message, then the error log path under LOCALAPPDATA in
  // parentheses.
  std::string logged(const std::string& text) {
    return text + " (logged to " + machine().environment().get("LOCALAPPDATA").value() +
           "\\Rovendal Installer\\error.log)";
  }
  std::string log_text() {
    return read_host_file(
        host(*machine().environment().get("LOCALAPPDATA") + "\\Rovendal Installer\\error.log"));
  }

  std::unique_ptr<test_support::OpenIdProviderProcess> provider_;
};

TEST_F(SteamIpcTest, SignInThroughTheBrowserStoresAndShowsTheConnection) {
  // ROVENDAL_BROWSER_STAND_IN is passed as BROWSER and carries the sign-in through to the
  // callback, so connect_steam can finish.
  IpcStdioSession session(environment(ROVENDAL_BROWSER_STAND_IN));
  // Before any sign-in, the stored connection is JSON null.
  EXPECT_EQ(session.call("get_steam_connection")["ok"], nullptr);
  // call waits for the reply, so this returns only after the whole sign-in has finished.
  const nlohmann::json connected = session.call("connect_steam");
  ASSERT_TRUE(connected.contains("ok")) << connected;
  EXPECT_EQ(connected["ok"]["steam_id"], kId);
  EXPECT_EQ(connected["ok"]["persona_name"], "Night Driver");
  // The URL event was emitted while connect_steam ran; next_event picks it up from the session
  // afterwards.
  const nlohmann::json url = session.next_event("steam-sign-in-url");
  ASSERT_TRUE(url.is_string());
  EXPECT_TRUE(url.get<std::string>().starts_with(provider_->origin() + "/openid/login?"));

  EXPECT_EQ(session.call("get_steam_connection")["ok"], connected["ok"]);
  // A finished sign-in leaves nothing to reopen.
  EXPECT_EQ(session.call("reopen_steam_sign_in")["err"], "No Steam sign-in is in progress");
  const nlohmann::json disconnected = session.call("disconnect_steam");
  EXPECT_TRUE(disconnected.contains("ok") && disconnected["ok"].is_null()) << disconnected;
  EXPECT_EQ(session.call("get_steam_connection")["ok"], nullptr);
  EXPECT_EQ(session.finish(), 0);
  // The success path writes nothing to the error log.
  EXPECT_EQ(log_text(), "");
}

// A "loginusers.vdf" that an editor saved with a byte-order mark still names the account.
TEST_F(SteamIpcTest, ALoginUsersFileWithAByteOrderMarkStillGivesThePersonaName) {
  // Overwrites SetUp's file with the same content behind a byte-order mark.
  std::ofstream(host("C:\\Program Files (x86)\\Steam") + "/config/loginusers.vdf")
      << "\xEF\xBB\xBF\"users\" { \"" << kId << "\" { \"PersonaName\" \"Night Driver\" } }";
  IpcStdioSession session(environment(ROVENDAL_BROWSER_STAND_IN));
  const nlohmann::json connected = session.call("connect_steam");
  ASSERT_TRUE(connected.contains("ok")) << connected;
  EXPECT_EQ(connected["ok"]["persona_name"], "Night Driver");
  EXPECT_EQ(session.call("get_steam_connection")["ok"]["persona_name"], "Night Driver");
  EXPECT_EQ(session.finish(), 0);
}

// The provider's outcomes are each tried in sign_in_test; this one shows a fault's answer and its
// log reaching the page through the program.
TEST_F(SteamIpcTest, AProviderFaultEndsTheSignInThroughTheProgram) {
  IpcStdioSession session(environment(ROVENDAL_BROWSER_STAND_IN));
  // The provider answers the confirmation step as invalid, so the sign-in fails after the
  // browser's return.
  provider_->script({{"confirm", "invalid"}});
  EXPECT_EQ(session.call("connect_steam")["err"],
            logged("Steam did not confirm the sign-in. Try connecting again."));
  EXPECT_EQ(session.call("get_steam_connection")["ok"], nullptr);
  EXPECT_EQ(session.finish(), 0);
  // The failure's log entry carries the "connect Steam" label.
  EXPECT_NE(log_text().find("connect Steam"), std::string::npos) << log_text();
}

TEST_F(SteamIpcTest, CancelReopenAndASecondSignIn) {
  // /bin/true exits without visiting the URL, so no callback arrives and a sign-in stays open
  // until it is cancelled or times out.
  IpcStdioSession session(environment("/bin/true"));
  // Cancelling with no sign-in open succeeds and does nothing.
  EXPECT_EQ(session.call("cancel_steam_connect")["ok"], nullptr);
  EXPECT_EQ(session.call("reopen_steam_sign_in")["err"], "No Steam sign-in is in progress");

  // send returns the request id without waiting, so the later reply(first) can collect the outcome
  // after the cancel.
  const int first = session.send("connect_steam");
  const nlohmann::json url = session.next_event("steam-sign-in-url");
  ASSERT_TRUE(url.is_string());
  // A second connect while one is open is refused and logged; the first stays open.
  EXPECT_EQ(session.call("connect_steam")["err"],
            logged("Steam sign-in is already open in your browser"));
  EXPECT_EQ(session.call("reopen_steam_sign_in")["ok"], nullptr);
  EXPECT_EQ(session.call("cancel_steam_connect")["ok"], nullptr);
  // A cancellation reaches the first request as an error without the logged suffix.
  EXPECT_EQ(session.reply(first)["err"], "Steam sign-in was cancelled.");
  EXPECT_EQ(session.call("reopen_steam_sign_in")["err"], "No Steam sign-in is in progress");
  EXPECT_EQ(session.finish(), 0);
}

TEST_F(SteamIpcTest, WrongStateAndTamperedAnswersThroughTheProgram) {
  IpcStdioSession session(environment("/bin/true"));
  const std::string mismatch = logged("The Steam sign-in response does not match this request.");
  const std::pair<std::string, std::string> cases[] = {
      {"openid.return_to", mismatch},
      {"openid.op_endpoint", mismatch},
  };
  for (const auto& [key, answer] : cases) {
    SCOPED_TRACE(key);
    const int id = session.send("connect_steam");
    const std::string url = session.next_event("steam-sign-in-url").get<std::string>();
    const auto target =
        test_support::split_callback(test_support::callback_address(url, provider_->ca_file()));
    // Strips the "/steam/callback?" prefix, 16 characters long, leaving the query pairs.
    CallbackPairs pairs = parse_callback_query(target.target.substr(16));
    CallbackPairs stale = pairs;
    // A state of 32 zeros gets 400 and does not end the sign-in, so the same attempt can still
    // take the next callback.
    stale["state"] = std::string(32, '0');
    std::vector<std::pair<std::string, std::string>> list(stale.begin(), stale.end());
    EXPECT_EQ(test_support::status_line(test_support::send_and_read(
                  target.port,
                  test_support::get_request("/steam/callback?" + form_urlencode_pairs(list)))),
              "HTTP/1.1 400 Bad Request");
    // With the real state but one echoed field changed, the browser gets 200 while the program's
    // reply is the mismatch error.
    pairs[key] += "x";
    list.assign(pairs.begin(), pairs.end());
    EXPECT_EQ(test_support::status_line(test_support::send_and_read(
                  target.port,
                  test_support::get_request("/steam/callback?" + form_urlencode_pairs(list)))),
              "HTTP/1.1 200 OK");
    EXPECT_EQ(session.reply(id)["err"], answer);
  }
  EXPECT_EQ(session.finish(), 0);
}

TEST_F(SteamIpcTest, NoBrowserComingBackTimesOut) {
  // A 500 ms timeout ends the open sign-in, since /bin/true never comes back.
  IpcStdioSession session(environment("/bin/true", "500"));
  EXPECT_EQ(session.call("connect_steam")["err"],
            logged("Steam sign-in timed out. Try connecting again."));
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace rovendal::steam
