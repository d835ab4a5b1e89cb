/*
 * Checks the pure message helpers behind the Steam OpenID sign-in against fixed inputs and exact
 * expected text. The helpers build the login address, take the account id out of a claimed id,
 * split the browser's callback query, and verify a returned assertion. They also form the
 * check_authentication request, read the provider's is_valid reply, and render the result page and
 * the raw HTTP response. positive_assertion is a well-formed id_res callback, and the verification
 * cases change one or two of its keys at a time.
 */
#include <string>

#include <gtest/gtest.h>

#include "steam/openid_messages.h"
#include "steam/sign_in_page.h"

namespace rovendal::steam {
namespace {

// The provider is built from an origin alone, and the endpoint and claimed-id prefix that the
// later checks use are derived from it.
const OpenIdProvider kSteam("https://steamcommunity.com");
constexpr const char* kReturnTo = "http://127.0.0.1:5000/steam/callback?state=abc";

TEST(SteamLoginUrl, IsTheProvidersEndpointWithAFormEncodedRequest) {
  // 39 is the 26-character origin plus "/openid/login" (13), so the endpoint is the origin with
  // that path and nothing more.
  EXPECT_EQ(kSteam.login_endpoint().size(), 39u);
  // 37 is the same 26-character origin plus "/openid/id/" (11), which is the text a claimed id
  // must start with.
  EXPECT_EQ(kSteam.claimed_id_prefix().size(), 37u);
  // The query keeps a fixed key order: ns, mode, return_to, realm, identity, claimed_id. Every
  // value is percent-encoded, including the '?' and '=' inside return_to. Identity and claimed_id
  // are both identifier_select, so the provider chooses the account.
  EXPECT_EQ(steam_login_url(kSteam, kReturnTo, "http://127.0.0.1:5000/"),
            "https://steamcommunity.com/openid/login?openid.ns=http%3A%2F%2Fspecs.openid.net%2F"
            "auth%2F2.0&openid.mode=checkid_setup&openid.return_to=http%3A%2F%2F127.0.0.1%3A5000"
            "%2Fsteam%2Fcallback%3Fstate%3Dabc&openid.realm=http%3A%2F%2F127.0.0.1%3A5000%2F&"
            "openid.identity=http%3A%2F%2Fspecs.openid.net%2Fauth%2F2.0%2Fidentifier_select&"
            "openid.claimed_id=http%3A%2F%2Fspecs.openid.net%2Fauth%2F2.0%2Fidentifier_select");
}

// Only an exact case-sensitive prefix followed by exactly 17 digits passes. Ids of 16 or 18
// digits, a 17-digit value with a different first digit, a non-digit, a changed host letter case,
// plain http, a longer host and a trailing slash are all refused.
TEST(SteamIdFromClaimedId, OnlyTheProvidersPrefixAnd17Digits) {
  const std::string prefix = "https://steamcommunity.com/openid/id/";
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {prefix + "76561197960287930", "76561197960287930"},
      {prefix + "7656119796028793", std::nullopt},
      {prefix + "765611979602879301", std::nullopt},
      {prefix + "86561197960287930", std::nullopt},
      {prefix + "7656119796028793x", std::nullopt},
      {"https://SteamCommunity.com/openid/id/76561197960287930", std::nullopt},
      {"http://steamcommunity.com/openid/id/76561197960287930", std::nullopt},
      {"https://steamcommunity.com.evil/openid/id/76561197960287930", std::nullopt},
      {prefix + "76561197960287930/", std::nullopt},
  };
  // Each pair is a claimed id and the id expected from it, where nullopt means refused.
  for (const auto& [claimed, id] : cases) {
    SCOPED_TRACE(claimed);
    EXPECT_EQ(kSteam.steam_id_from_claimed_id(claimed), id);
  }
  // A test origin has its own lengths.
  const OpenIdProvider loopback("https://127.0.0.1:43210");
  // A provider at another origin derives its own prefix, here 23 + 11 = 34 characters, so the same
  // 17-digit check applies after a longer prefix.
  EXPECT_EQ(
      loopback.steam_id_from_claimed_id("https://127.0.0.1:43210/openid/id/76561197960287930"),
      "76561197960287930");
  // The converse also holds: the Steam-origin claimed id does not match the loopback provider's
  // prefix.
  EXPECT_FALSE(loopback.steam_id_from_claimed_id(prefix + "76561197960287930"));
}

// The cases pin browser-style query rules. A '+' becomes a space and escapes are decoded. The
// first of duplicate keys wins, and everything after '#' is ignored. A segment without '=' gets an
// empty value, only the first '=' splits, empty segments are skipped, and a malformed escape stays
// literal.
TEST(ParseCallbackQuery, ReadsLikeABrowserQuery) {
  const std::pair<std::string, CallbackPairs> cases[] = {
      {"", {}},
      {"state=a&b=c+d%21", {{"state", "a"}, {"b", "c d!"}}},
      {"state=first&state=second", {{"state", "first"}}},
      {"a=1#state=x", {{"a", "1"}}},
      {"novalue&=empty&&k=v=w", {{"novalue", ""}, {"", "empty"}, {"k", "v=w"}}},
      {"k=%FF", {{"k", "\xEF\xBF\xBD"}}},
      {"k=%zz", {{"k", "%zz"}}},
  };
  for (const auto& [query, pairs] : cases) {
    SCOPED_TRACE(query);
    EXPECT_EQ(parse_callback_query(query), pairs);
  }
}

// Every value here agrees with kSteam and kReturnTo, and openid.signed names every field the
// verifier requires to be signed, so with no changes this is accepted.
CallbackPairs positive_assertion() {
  return {{"state", "abc"},
          {"openid.ns", "http://specs.openid.net/auth/2.0"},
          {"openid.mode", "id_res"},
          {"openid.op_endpoint", "https://steamcommunity.com/openid/login"},
          {"openid.return_to", kReturnTo},
          {"openid.claimed_id", "https://steamcommunity.com/openid/id/76561197960287930"},
          {"openid.identity", "https://steamcommunity.com/openid/id/76561197960287930"},
          {"openid.response_nonce", "2026-01-01T00:00:00Zabc"},
          {"openid.assoc_handle", "h"},
          {"openid.signed", "signed,op_endpoint,claimed_id,identity,return_to,response_nonce"},
          {"openid.sig", "s"}};
}

// Each case shows which check fires first. The cancel case also removes openid.ns and still gets
// the cancel message, so the mode is checked before the namespace. Namespace, endpoint and return
// address all share one mismatch text.
TEST(VerifyOpenIdResponse, ChecksTheAssertionInOrder) {
  struct Case {
    const char* name;
    // Changes apply in order, so a key can be set and then removed within one case.
    std::vector<std::pair<std::string, std::optional<std::string>>> changes;  // nullopt: remove
    std::string error;                                                        // empty: accepted
  };
  const std::string mismatch = "The Steam sign-in response does not match this request.";
  const std::string unsigned_fields = "The Steam sign-in response is missing required signatures.";
  const Case cases[] = {
      {"accepted", {}, ""},
      {"no mode",
       {{"openid.mode", std::nullopt}},
       "Steam returned an unexpected sign-in response."},
      {"cancel",
       {{"openid.mode", "cancel"}, {"openid.ns", std::nullopt}},
       "Steam sign-in was cancelled."},
      {"other mode",
       {{"openid.mode", "setup_needed"}},
       "Steam returned an unexpected sign-in response."},
      {"namespace", {{"openid.ns", "http://openid.net/signon/1.1"}}, mismatch},
      {"endpoint", {{"openid.op_endpoint", "https://evil.example/openid/login"}}, mismatch},
      {"no endpoint", {{"openid.op_endpoint", std::nullopt}}, mismatch},
      {"return address", {{"openid.return_to", std::string(kReturnTo) + "x"}}, mismatch},
      {"nonce not signed",
       {{"openid.signed", "op_endpoint,claimed_id,identity,return_to"}},
       unsigned_fields},
      {"blank after a comma",
       {{"openid.signed", "op_endpoint, claimed_id,identity,return_to,response_nonce"}},
       unsigned_fields},
      {"no signed list", {{"openid.signed", std::nullopt}}, unsigned_fields},
      {"identity differs",
       {{"openid.identity", "https://steamcommunity.com/openid/id/76561197960287931"}},
       "The Steam sign-in response is inconsistent."},
      {"no identity",
       {{"openid.identity", std::nullopt}},
       "The Steam sign-in response is inconsistent."},
      {"16 digits",
       {{"openid.identity", "https://steamcommunity.com/openid/id/7656119796028793"},
        {"openid.claimed_id", "https://steamcommunity.com/openid/id/7656119796028793"}},
       "Steam did not return a valid Steam account ID."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case keeps one case's edits from leaking into the next.
    CallbackPairs pairs = positive_assertion();
    for (const auto& [key, value] : c.changes) {
      if (value)
        pairs[key] = *value;
      else
        pairs.erase(key);
    }
    const auto verified = verify_openid_response(pairs, kReturnTo, kSteam);
    if (c.error.empty()) {
      // On an unexpected failure the refusal text is printed, which names the check that fired.
      ASSERT_TRUE(verified.ok()) << verified.error().text();
      EXPECT_EQ(*verified, "76561197960287930");
    } else {
      ASSERT_FALSE(verified.ok());
      EXPECT_EQ(verified.error().text(), c.error);
    }
  }
  // With no pairs at all there is no mode, so this fails at the first check.
  EXPECT_FALSE(verify_openid_response({}, kReturnTo, kSteam).ok());
  // Cancellation is marked by ErrorKind::cancelled as well as by its text, so callers can tell it
  // apart without matching strings.
  EXPECT_TRUE(verify_openid_response({{"openid.mode", "cancel"}}, kReturnTo, kSteam)
                  .error()
                  .has_kind(ErrorKind::cancelled));
}

// Every key with the "openid." prefix is kept, even the bare "openid." key. Keys without that
// prefix, such as "state" and "openid", are dropped, the original mode is removed, and
// mode=check_authentication is appended last.
TEST(OpenIdCheckPairs, EveryOpenIdPairButTheModeThenCheckAuthentication) {
  CallbackPairs pairs = positive_assertion();
  pairs["openid."] = "short key kept";
  pairs["openid"] = "not an openid key";
  const auto form = openid_check_pairs(pairs);
  ASSERT_FALSE(form.empty());
  EXPECT_EQ(form.back(),
            (std::pair<std::string, std::string>{"openid.mode", "check_authentication"}));
  for (std::size_t i = 0; i + 1 < form.size(); ++i) {
    EXPECT_TRUE(form[i].first.starts_with("openid.")) << form[i].first;
    EXPECT_NE(form[i].first, "openid.mode");
  }
  // Worked count: 11 assertion pairs plus 2 added gives 13. Dropping state, openid and openid.mode
  // leaves 10, and the appended mode makes 11.
  EXPECT_EQ(form.size(), pairs.size() - 3 + 1);  // without state, openid, openid.mode
}

// An is_valid:true line counts whatever the line ending (LF, CRLF or none) and with blanks around
// it, Unicode blanks included. A space after the colon, a different letter case or any trailing
// character makes it fail.
TEST(IsValidConfirmation, NeedsAnExactLine) {
  const std::pair<const char*, bool> cases[] = {
      {"ns:http://specs.openid.net/auth/2.0\nis_valid:true\n", true},
      {"is_valid:true", true},
      {"ns:x\r\nis_valid:true\r\n", true},
      {"  \tis_valid:true \u3000\n", true},
      {"is_valid:false\n", false},
      {"is_valid: true\n", false},
      {"IS_VALID:TRUE\n", false},
      {"is_valid:truex\n", false},
      {"", false},
  };
  for (const auto& [text, valid] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(is_valid_confirmation(text), valid);
  }
}

// The success page is pinned byte for byte. For failure, only the title, heading colour and
// escaped message are checked.
TEST(SignInPage, IsTheFixedOneLinePage) {
  EXPECT_EQ(
      render_sign_in_page(true, "Done"),
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
      "content=\"width=device-width,initial-scale=1\"><title>Steam connected - Rovendal "
      "Manager</title><style>body{margin:0;min-height:100vh;display:flex;align-items:center;"
      "justify-content:center;background:#0a0b14;color:#fff;font-family:'Segoe UI',system-ui,"
      "sans-serif}main{max-width:420px;margin:16px;padding:32px;background:#161828;border:1px "
      "solid rgba(76,86,196,.3);border-radius:20px;text-align:center}h1{font-size:20px;margin:0 "
      "0 10px;color:#4ade80}p{margin:0;color:#b4b5c0;line-height:1.5;font-size:14px}</style>"
      "</head><body><main><h1>Steam connected</h1><p>Done</p></main></body></html>");
  const std::string failed = render_sign_in_page(false, "a&lt;b <i>\"x\"</i> 'y'");
  EXPECT_NE(failed.find("<title>Steam not connected - Rovendal Manager</title>"),
            std::string::npos);
  EXPECT_NE(failed.find("color:#f87171}"), std::string::npos);
  // '&', '<', '>' and '"' are escaped but the apostrophe is not. Text that is already escaped is
  // escaped again, so "&lt;" becomes "&amp;lt;".
  EXPECT_NE(failed.find("<p>a&amp;lt;b &lt;i&gt;&quot;x&quot;&lt;/i&gt; 'y'</p>"),
            std::string::npos);
}

// The head has a fixed header order, always closes the connection and forbids caching and
// referrers, even for an empty body.
TEST(CallbackResponse, HasTheExactHead) {
  EXPECT_EQ(callback_response_bytes(404, "Not Found", ""),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\n"
            "Content-Length: 0\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
            "Connection: close\r\n\r\n");
  // Content-Length counts bytes, not characters: the one character "é" is two bytes in UTF-8.
  EXPECT_TRUE(callback_response_bytes(200, "OK", "é")
                  .ends_with("Content-Length: 2\r\n"
                             "Cache-Control: no-store\r\n"
                             "Referrer-Policy: no-referrer\r\n"
                             "Connection: close\r\n\r\né"));
}

}  // namespace
}  // namespace rovendal::steam
