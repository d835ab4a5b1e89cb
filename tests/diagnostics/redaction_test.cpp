#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "diagnostics/redaction/redaction.h"
#include "diagnostics/zip_independent_readers.h"

namespace rovendal::diagnostics {
namespace {

struct Case {
  const char* what;
  std::string text;
  std::string expected;
};

void expect_redacted(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(redact_secrets(c.text), c.expected) << c.what << "\n  input: " << c.text;
    // What the redaction gives is left as it is by another run.
    EXPECT_EQ(redact_secrets(c.expected), c.expected) << c.what << " (redacted again)";
  }
}

TEST(RedactSecretsTest, QuotedJsonMembersKeepKeyAndQuotes) {
  std::vector<Case> cases;
  for (const char* key :
       {"token", "access_token", "refresh_token", "api_key", "apikey", "secret", "password"})
    cases.push_back({key, std::string("{\"") + key + "\":\"v4lue\"}",
                     std::string("{\"") + key + "\":\"[REDACTED]\"}"});
  const std::vector<Case> more = {
      {"any letter case", R"({"PassWord":"x","Access_TOKEN":"y"})",
       R"({"PassWord":"[REDACTED]","Access_TOKEN":"[REDACTED]"})"},
      {"blanks around the colon", "\"TOKEN\" :\t\"x y z\"", "\"TOKEN\" :\t\"[REDACTED]\""},
      {"Unicode white space around the colon", "\"secret\"\u00A0:\u3000\"v\"",
       "\"secret\"\u00A0:\u3000\"[REDACTED]\""},
      {"an escaped quotation mark stays inside the value", R"({"password":"ab\"cd","user":"me"})",
       R"({"password":"[REDACTED]","user":"me"})"},
      {"an escaped backslash before the closing quote", R"({"secret":"ab\\","x":1})",
       R"({"secret":"[REDACTED]","x":1})"},
      {"only escaped quotation marks", R"("password":"\"\"" tail)",
       R"("password":"[REDACTED]" tail)"},
      {"a value without its closing quote runs to the end", R"(x "apikey":"abc)",
       R"(x "apikey":"[REDACTED])"},
      {"a value ends at its line", "\"password\":\"a\nb\" c", "\"password\":\"[REDACTED]\nb\" c"},
      {"an empty value stays", R"({"password":"","token":"t"})",
       R"({"password":"","token":"[REDACTED]"})"},
      {"unquoted values are not members of this kind", R"({"token": 12345})",
       R"({"token": 12345})"},
      {"longer keys stay", R"({"tokens":"x","my_password":"y"})",
       R"({"tokens":"x","my_password":"y"})"},
      {"Unicode case folding (KELVIN SIGN)", "{\"to\u212Aen\":\"x\"}",
       "{\"to\u212Aen\":\"[REDACTED]\"}"},
      {"a closing quotation mark that also opens the next member",
       R"(password="Secret":"x="Secret":"eyJa.b.c)",
       R"(password="[REDACTED]":"[REDACTED]"Secret":"[REDACTED])"},
      {"a value that merely starts like a marker", R"({"password":"[REDACTED2 hunter2"})",
       R"({"password":"[REDACTED]"})"},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  expect_redacted(cases);
}

TEST(RedactSecretsTest, ParametersAfterAWordBoundary) {
  expect_redacted({
      {"query", "GET /api?access_token=abc123&x=1", "GET /api?access_token=[REDACTED]&x=1"},
      {"value ends at white space", "token=abc def", "token=[REDACTED] def"},
      {"value ends at Unicode white space", "token=abc\u3000next", "token=[REDACTED]\u3000next"},
      {"value ends at a quotation mark", "Secret=abc\"rest", "Secret=[REDACTED]\"rest"},
      {"value ends at an apostrophe", "password=abc'rest", "password=[REDACTED]'rest"},
      {"other punctuation belongs to the value", "refresh_token=a;b/c=d",
       "refresh_token=[REDACTED]"},
      {"upper case", "API_KEY=x y", "API_KEY=[REDACTED] y"},
      {"a longer key ending in a name stays", "mytoken=abc my_token=abc myapikey=1 apikey=2",
       "mytoken=abc my_token=abc myapikey=1 apikey=[REDACTED]"},
      {"a hyphen is no word character", "my-token=abc", "my-token=[REDACTED]"},
      {"a Unicode letter before the name", "\u00E9token=abc \u65E5token=abc",
       "\u00E9token=abc \u65E5token=abc"},
      {"a combining mark before the name", "e\u0301token=abc", "e\u0301token=abc"},
      {"a digit before the name", "1token=abc", "1token=abc"},
      {"no-break space before the name", "\u00A0token=abc", "\u00A0token=[REDACTED]"},
      {"an empty value stays", "a?token=&b=1 secret=' x", "a?token=&b=1 secret=' x"},
      {"at the start of the text", "password=hunter2", "password=[REDACTED]"},
  });
}

TEST(RedactSecretsTest, BearerCredentials) {
  expect_redacted({
      {"header", "Authorization: Bearer abc.def", "Authorization: Bearer [REDACTED]"},
      {"any case, no blanks around the colon", "authorization:bearer   xyz more",
       "authorization:bearer   [REDACTED] more"},
      {"quoted JSON header", R"("Authorization":"Bearer x")",
       R"("Authorization":"Bearer [REDACTED]")"},
      {"quoted JSON header among members", R"({"authorization": "Bearer abc", "next": 1})",
       R"({"authorization": "Bearer [REDACTED]", "next": 1})"},
      {"quoted value after a plain header word", R"(Authorization: "Bearer abc" end)",
       R"(Authorization: "Bearer [REDACTED]" end)"},
      {"other schemes too", "Authorization: Basic abc", "Authorization: Basic [REDACTED]"},
      {"no credential after the scheme", "Authorization: Bearer ", "Authorization: Bearer "},
      {"no-break space after the scheme", "Authorization: Bearer\u00A0tok",
       "Authorization: Bearer\u00A0[REDACTED]"},
      {"credential ends at Unicode white space", "Authorization: Bearer tok\u2003after",
       "Authorization: Bearer [REDACTED]\u2003after"},
      {"a longer header name", "Proxy-Authorization: Bearer x",
       "Proxy-Authorization: Bearer [REDACTED]"},
  });
}

TEST(RedactSecretsTest, JwtShapedTokens) {
  expect_redacted({
      {"token", "jwt eyJhbGciOi.eyJzdWIi.sig-_x end", "jwt [REDACTED_JWT] end"},
      {"word character before", "xeyJa.b.c", "xeyJa.b.c"},
      {"hyphen before", "-eyJa.b.c", "-[REDACTED_JWT]"},
      {"trailing hyphens are left out", "eyJa.b.c-- x", "[REDACTED_JWT]-- x"},
      {"a Unicode letter right after", "eyJa.b.c\u00E9 eyJa.b.c\u65E5",
       "eyJa.b.c\u00E9 eyJa.b.c\u65E5"},
      {"a Unicode letter right before", "\u00E9eyJa.b.c", "\u00E9eyJa.b.c"},
      {"two parts only", "eyJa.b", "eyJa.b"},
      {"nothing after eyJ", "eyJ.b.c", "eyJ.b.c"},
      {"an empty middle part", "eyJa..c", "eyJa..c"},
      {"a fourth part stays", "eyJa.b.c.d", "[REDACTED_JWT].d"},
      {"in brackets", "(eyJa.b.c)", "([REDACTED_JWT])"},
      {"case-sensitive start", "EYJa.b.c", "EYJa.b.c"},
      {"a third part of hyphens only", "eyJa.b.-", "eyJa.b.-"},
      {"a later start in the same run", "x-eyJa.b.c", "x-[REDACTED_JWT]"},
  });
}

TEST(RedactSecretsTest, PassesRunInOrderOverEachOthersOutput) {
  expect_redacted({
      {"JSON member holding a JWT", R"({"token":"eyJa.b.c"})", R"({"token":"[REDACTED]"})"},
      {"bearer JWT", "Authorization: Bearer eyJa.b.c", "Authorization: Bearer [REDACTED]"},
      {"parameter JWT", "url?token=eyJa.b.c&x", "url?token=[REDACTED]&x"},
      {"every kind on one line", R"("password":"p" secret=s Authorization: Bearer b eyJh.e.s)",
       R"("password":"[REDACTED]" secret=[REDACTED] Authorization: Bearer [REDACTED] [REDACTED_JWT])"},
      {"nothing to redact", "plain log line\n", "plain log line\n"},
      {"empty text", "", ""},
      {"ill-formed UTF-8 is read as U+FFFD",
       "token=ab\xFF"
       "cd x",
       "token=[REDACTED] x"},
      {"ill-formed UTF-8 elsewhere", "a\xC3(b", "a\uFFFD(b"},
      {"a value of a mebibyte", "token=" + std::string(1 << 20, 'v') + " end",
       "token=[REDACTED] end"},
      {"a JWT of a mebibyte", "x eyJ" + std::string(1 << 20, 'h') + ".p.s y", "x [REDACTED_JWT] y"},
  });
}

TEST(RedactSecretsTest, CommonSecretShapes) {
  expect_redacted({
      {"JSON inside a JSON string", R"(body "{\"password\":\"hunter2\",\"user\":\"bob\"}")",
       R"(body "{\"password\":\"[REDACTED]\",\"user\":\"bob\"}")"},
      {"escaped JSON with blanks and an inner quotation mark",
       R"({\"token\": \"a\\\"b\", \"n\": 1})", R"({\"token\": \"[REDACTED]\", \"n\": 1})"},
      {"compound keys of their own",
       R"({"client_secret":"cs-1","csrf_token":"c-2","id_token":"i-3","passwd":"p-4","pwd":"p-5"})",
       R"({"client_secret":"[REDACTED]","csrf_token":"[REDACTED]","id_token":"[REDACTED]","passwd":"[REDACTED]","pwd":"[REDACTED]"})"},
      {"a pretty-printed member", "  \"Client_Secret\": \"cs-1\",\n",
       "  \"Client_Secret\": \"[REDACTED]\",\n"},
      {"value in quotation marks", R"(password="two words" next)", R"(password="[REDACTED]" next)"},
      {"value in apostrophes", "password='x' next", "password='[REDACTED]' next"},
      {"blanks around the equals sign", "password = hunter2 next", "password = [REDACTED] next"},
      {"colon", "2025-03-07 08:50:00 password: hunter2",
       "2025-03-07 08:50:00 password: [REDACTED]"},
      {"colon and quotation marks", R"(pwd: "a b", user: bob)", R"(pwd: "[REDACTED]", user: bob)"},
      {"a value ends at a comma or semicolon", "secret: s1, passwd=p2; x",
       "secret: [REDACTED], passwd=[REDACTED]; x"},
      {"Python dict", "{'password': 'hunter2', 'user': 'bob'}",
       "{'password': '[REDACTED]', 'user': 'bob'}"},
      {"Basic", "Authorization: Basic dXNlcjpwYXNz", "Authorization: Basic [REDACTED]"},
      {"Token scheme", "authorization: Token abc123 more", "authorization: Token [REDACTED] more"},
      {"header as a Python dict", "{'Authorization': 'Basic dXNlcjpwYXNz', 'Accept': '*/*'}",
       "{'Authorization': 'Basic [REDACTED]', 'Accept': '*/*'}"},
      {"quoted header with a scheme of several words",
       R"({"Authorization":"Digest username=\"u\", response=\"r\"","x":1})",
       R"({"Authorization":"Digest [REDACTED]","x":1})"},
      {"Cookie", "Cookie: sid=abc; theme=dark\nnext", "Cookie: [REDACTED]\nnext"},
      {"Set-Cookie", "Set-Cookie: sid=abc; Path=/; HttpOnly\r\n", "Set-Cookie: [REDACTED]\r\n"},
      {"cookie member", R"({"cookie":"sid=abc; x=y","n":1})", R"({"cookie":"[REDACTED]","n":1})"},
      {"X-Api-Key", "X-Api-Key: k-123 more", "X-Api-Key: [REDACTED] more"},
      {"address with a password", "connect https://bob:hunter2@db.example:5432/x",
       "connect https://bob:[REDACTED]@db.example:5432/x"},
      {"an unescaped @ in the password", "ftp://bob:p@ss@host/", "ftp://bob:[REDACTED]@host/"},
      {"an empty user name", "redis://:pw@host", "redis://:[REDACTED]@host"},
      {"a key before what only looks like an address's password", "h://cookie=:p@h",
       "h://cookie=[REDACTED]"},
      {"JWT right after a letter", "idxeyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln end",
       "idx[REDACTED_JWT] end"},
      {"JWT right after a letter, a later start at a word boundary wins as before",
       "xeyJa-eyJhb.eyJzd.c", "xeyJa-[REDACTED_JWT]"},
  });
}

// A key is a credential by its letters: "_", "-", "." and blanks may join the parts of a name or be
// left out, and letter case does not count.
TEST(RedactSecretsTest, CredentialKeysInTheSpellingsCodeWrites) {
  expect_redacted({
      {"camel case in JSON", R"({"accessToken":"a-1","refreshToken":"r-2","idToken":"i-3"})",
       R"({"accessToken":"[REDACTED]","refreshToken":"[REDACTED]","idToken":"[REDACTED]"})"},
      {"camel case parameters", "authToken=a-1 sessionToken=s-2 next",
       "authToken=[REDACTED] sessionToken=[REDACTED] next"},
      {"clientSecret", R"({"clientSecret":"c-1","n":1})", R"({"clientSecret":"[REDACTED]","n":1})"},
      {"a header in title case", "AccessToken: a-1 more", "AccessToken: [REDACTED] more"},
      {"joined by a hyphen", "refresh-token=r-1 Access-Token: a-2 x",
       "refresh-token=[REDACTED] Access-Token: [REDACTED] x"},
      {"joined by a dot", "access.token=a-1 x", "access.token=[REDACTED] x"},
      {"upper case with an underscore", "ACCESS_TOKEN: a-1 x", "ACCESS_TOKEN: [REDACTED] x"},
      {"joined by a blank", R"({"access token": "a-1"} Client Secret: c-2)",
       R"({"access token": "[REDACTED]"} Client Secret: [REDACTED])"},
      {"more names", "auth_token=a-1 passphrase=p-2 session_id=s-3 sessionid=s-4 x",
       "auth_token=[REDACTED] passphrase=[REDACTED] session_id=[REDACTED] sessionid=[REDACTED] x"},
      {"an api-key header", "api-key: k-1 X_API_KEY: k-2 x",
       "api-key: [REDACTED] X_API_KEY: [REDACTED] x"},
      {"a Python dict", "{'sessionToken': 's-1', 'user': 'bob'}",
       "{'sessionToken': '[REDACTED]', 'user': 'bob'}"},
      {"JSON inside a JSON string", R"(body "{\"accessToken\":\"a-1\",\"n\":1}")",
       R"(body "{\"accessToken\":\"[REDACTED]\",\"n\":1}")"},
      {"a dotted path ending in a name", "config.password: x-1 my-token=abc",
       "config.password: [REDACTED] my-token=[REDACTED]"},
      {"a name after a longer name's hyphen", "my-access-token=a-1 x",
       "my-access-token=[REDACTED] x"},
      {"longer keys stay", "my_token=a next_page_token=b myAccessToken=c _token=d tokenizer=e",
       "my_token=a next_page_token=b myAccessToken=c _token=d tokenizer=e"},
      {"blanks only between the parts of a name", "sent to ken: hi, pass word: x",
       "sent to ken: hi, pass word: x"},
  });
}

// "Bearer" as a word of its own is followed by a credential wherever it stands, and a key whose
// value starts with an authentication scheme keeps the scheme and loses the credential.
TEST(RedactSecretsTest, SchemeWordsKeepTheWordAndLoseTheCredential) {
  expect_redacted({
      {"after a colon", "token: Bearer b-1 next", "token: Bearer [REDACTED] next"},
      {"after an equals sign", "url?token=Bearer b-1&x=1", "url?token=Bearer [REDACTED]&x=1"},
      {"another scheme", "password: Basic dXNlcg== next", "password: Basic [REDACTED] next"},
      {"a scheme without a credential is the value", "token=Bearer  ", "token=[REDACTED]  "},
      {"bearer in prose", "Sending request with Bearer b-1",
       "Sending request with Bearer [REDACTED]"},
      {"any case, a tab", "bearer\tb-1 BEARER b-2", "bearer\t[REDACTED] BEARER [REDACTED]"},
      {"in a JSON string", R"({"auth":"Bearer b-1","n":1})",
       R"({"auth":"Bearer [REDACTED]","n":1})"},
      {"in JSON inside a JSON string", R"({\"auth\":\"Bearer b-1\"})",
       R"({\"auth\":\"Bearer [REDACTED]\"})"},
      {"a quoted credential", "with Bearer 'b-1' x", "with Bearer '[REDACTED]' x"},
      {"a token type is no credential", R"({"token_type":"Bearer","expires_in":3600})",
       R"({"token_type":"Bearer","expires_in":3600})"},
      {"part of a longer word", "xBearer b-1 Bearer-x b-2", "xBearer b-1 Bearer-x b-2"},
      {"bearer at the line end", "Bearer\nb-1", "Bearer\nb-1"},
      {"an ordinary word is the value", "password: hunter2 next", "password: [REDACTED] next"},
  });
}

TEST(RedactSecretsTest, CommandLineFlagsNamedLikeACredential) {
  expect_redacted({
      {"a value after blanks", "run app --password p-1 --verbose",
       "run app --password [REDACTED] --verbose"},
      {"an equals sign", "--password=p-1 --api-key=k-2",
       "--password=[REDACTED] --api-key=[REDACTED]"},
      {"a compound name", "--api-key k-1 --accessToken a-2",
       "--api-key [REDACTED] --accessToken [REDACTED]"},
      {"a quoted value", R"(--client-secret "a b" --x)", R"(--client-secret "[REDACTED]" --x)"},
      {"a scheme word", "--token Bearer b-1", "--token Bearer [REDACTED]"},
      {"in a JSON string", R"({"cmd":"app --password p-1"})",
       R"({"cmd":"app --password [REDACTED]"})"},
      {"another flag is no value", "--password --verbose", "--password --verbose"},
      {"nothing after the flag", "--password", "--password"},
      {"nothing after the flag on its line", "--password \nx", "--password \nx"},
      {"a longer name", "--password-file /etc/p --tokens 3", "--password-file /etc/p --tokens 3"},
      {"not a flag of its own", "x--password p-1 ---token t", "x--password p-1 ---token t"},
  });
}

TEST(RedactSecretsTest, AnAddressKeyParameter) {
  expect_redacted({
      {"a web API key",
       "GET "
       "https://api.example.com/ISteamUser/GetPlayerSummaries/v2/"
       "?key=K-1&steamids=76561198000000005",
       "GET "
       "https://api.example.com/ISteamUser/GetPlayerSummaries/v2/"
       "?key=[REDACTED]&steamids=76561198000000005"},
      {"ends at a fragment", "/x?a=1&KEY=k-1#top", "/x?a=1&KEY=[REDACTED]#top"},
      {"ends at a quotation mark", R"("url":"/x?key=k-1")", R"("url":"/x?key=[REDACTED]")"},
      {"longer names stay",
       "/x?keyboard=1&monkey=1 key=3 ?key=", "/x?keyboard=1&monkey=1 key=3 ?key="},
  });
}

// A second redaction finds nothing in what the first one wrote, even where a key's value held the
// character that kept an address's password from being found.
TEST(RedactSecretsTest, AddressPasswordsAfterTheKeysWithin) {
  expect_redacted({
      {"a control character in the password", "://:pwd:\x7f&@", "://:[REDACTED]@"},
      {"a slash in a key's value inside the password", "GET https://user:apikey:a/b&@host/x",
       "GET https://user:[REDACTED]@host/x"},
      {"what a key's value left of the password", "https://token:a,b@host/",
       "https://token:[REDACTED]@host/"},
      {"a JWT as the password", "https://u:eyJa.b.c@host/", "https://u:[REDACTED_JWT]@host/"},
  });
}

// An error text after a key keeps its words: a lower-case word that another word follows, after
// the key, a colon and a blank, is prose. Anything else there is still a secret.
TEST(RedactSecretsTest, ProseAfterAKeyIsNoSecret) {
  expect_redacted({
      {"a word at the line end", "Invalid token: expired", "Invalid token: [REDACTED]"},
      {"digits", "password: hunter2 next", "password: [REDACTED] next"},
      {"upper case", "password: Hunter next", "password: [REDACTED] next"},
      {"a symbol", "token: sig-nature mismatch", "token: [REDACTED] mismatch"},
      {"a quotation", R"(token: "signature mismatch")", R"(token: "[REDACTED]")"},
      {"an equals sign", "token=signature mismatch", "token=[REDACTED] mismatch"},
      {"no blank after the colon", "token:signature mismatch", "token:[REDACTED] mismatch"},
      {"a comma after the word", "token: expired, sign in", "token: [REDACTED], sign in"},
      {"a key after the word", "password: secret user: bob", "password: [REDACTED] user: bob"},
      {"a parameter after the word", "login password: secret user=bob",
       "login password: [REDACTED] user=bob"},
  });
}

TEST(RedactSecretsTest, KeepsWhatSupportNeeds) {
  for (const char* text : {
           "2025-03-07 08:50:02 [Core] Logged in as 76561198000000005 ( Driver One )",
           "C:\\Users\\bob\\Documents\\Euro Truck Simulator 2\\game.log.txt",
           "mail bob@example.com or mailto:bob@example.com",
           "Rovendal tracker starting version=2.1.0 at 2025-03-07 09:05:01",
           "https://api.example:8443/v1/jobs?id=3 https://bob@host/ file:///C:/x",
           "my_token=abc mytoken: abc \"my_password\":\"x\" tokens: 3 secret_key=4",
           "token: null, password: none, api_key=&x, secret: false",
           "{\"token\": 12345, \"password\": null}",
           "Error: access denied (0x80070005)",
           "Authorization failed: timeout",
           "Authorization: Bearer ",
           "heyJude.mp3.bak xeyJa.b.c",
           "Invalid token: signature mismatch",
           "Refresh token: request timed out after 30 s",
           "Invalid password: account locked (3 attempts)",
           "steamid=76561198000000005 port: 27036 at 09:05:01 build: 1.53.2.4s",
           "token_type=Bearer, expires_in=3600",
       }) {
    EXPECT_EQ(redact_secrets(text), text);
  }
}

TEST(RedactSecretsTest, NoPassRunsAcrossALineEnd) {
  expect_redacted({
      {"an unterminated JSON value ends at its line",
       "{\"token\":\"abc\n{\"password\":\"hunter2\"}",
       "{\"token\":\"[REDACTED]\n{\"password\":\"[REDACTED]\"}"},
      {"and at a CR LF", "\"secret\":\"abc\r\nnext \"x\"", "\"secret\":\"[REDACTED]\r\nnext \"x\""},
      {"a backslash does not escape a line end", "\"password\":\"ab\\\nnext\"",
       "\"password\":\"[REDACTED]\nnext\""},
      {"an unterminated escaped value", "{\\\"token\\\":\\\"abc\nnext\\\"",
       "{\\\"token\\\":\\\"[REDACTED]\nnext\\\""},
      {"an unterminated value after a plain key", "password='abc\nx'", "password='[REDACTED]\nx'"},
      {"a key and a value on different lines", "\"token\":\n\"abc\" password:\nx",
       "\"token\":\n\"abc\" password:\nx"},
      {"a scheme at the line end", "Authorization: Bearer\nnext line",
       "Authorization: Bearer\nnext line"},
      {"a header value at the line end", "Authorization: Basic\nnext",
       "Authorization: Basic\nnext"},
      {"a cookie ends at its line", "Cookie: a=b\r\nHost: x", "Cookie: [REDACTED]\r\nHost: x"},
      {"an address ends at its line", "https://bob:pw\n@host", "https://bob:pw\n@host"},
  });
}

// Python's re gives \b and \s their Unicode meaning and backtracks as the patterns are written, so
// on texts that hold no backslash, no quoted Authorization header and no parameter whose value
// starts with a scheme word followed by blanks (the places where the four passes deliberately go
// further), whatever the passes after them find nothing in, both must agree exactly. No pass runs
// across a line end. A member's closing quotation mark is left for the search that follows, as the
// passes leave it: it may open the next member's name.
TEST(RedactSecretsTest, AgreesWithPythonsRegularExpressionsOnRandomTexts) {
  static const char* const kScript = R"py(
import json, random, re
P = [
  (r'(?i)("(?:token|access_token|refresh_token|api_key|apikey|secret|password)"[^\S\r\n]*:[^\S\r\n]*")[^"\r\n]+',
   r'\g<1>[REDACTED]'),
  (r'''(?i)\b((?:access_token|refresh_token|token|api_key|apikey|secret|password)=)[^\s&"']+''',
   r'\g<1>[REDACTED]'),
  (r'(?i)(Authorization[^\S\r\n]*:[^\S\r\n]*Bearer[^\S\r\n]+)[^\s]+', r'\g<1>[REDACTED]'),
  (r'\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b', '[REDACTED_JWT]'),
]
P = [(re.compile(p), r) for p, r in P]
SCHEMES = ('basic|bearer|concealed|digest|dpop|gnap|hoba|mutual|negotiate|ntlm|oauth|'
           'privatetoken|scram-sha-1|scram-sha-256|token|vapid|aws4-hmac-sha256')
SKIP = re.compile(r'(?i)authorization"|authorization\s*:\s*"|(?<!\w)(?:access_token|refresh_token|'
                  r'token|api_key|apikey|secret|password)=(?:' + SCHEMES + r')[^\S\r\n]')
# The secret keys' names, their parts joined by "_", "-", ".", blanks or nothing.
NAMES = '|'.join('[-_. \t]*'.join(name.split('_')) for name in [
    'password', 'passwd', 'pwd', 'pass_phrase', 'secret', 'client_secret', 'token', 'access_token',
    'refresh_token', 'id_token', 'auth_token', 'session_token', 'csrf_token', 'api_key',
    'x_api_key', 'session_id', 'cookie', 'set_cookie'])
# What the four passes leave for the later ones: a key, its separator and a value not yet replaced,
# a command-line flag of such a name and its value, a credential after "Bearer", an address's key
# parameter, an address after "://", a JWT whose payload is JSON too.
B = r'[^\S\r\n]'  # a blank
LATER = re.compile('(?i)' + '|'.join([
    r'(?<!\w)(?:' + NAMES + r')["\']?+' + B + r'*+[:=]' + B + r'*+["\']?+(?!\[REDACTED)',
    r'authorization["\']?+' + B + r'*+[:=]' + B + r'*+["\']?+(?!bearer' + B + r'+\[REDACTED)',
    r'(?<![\w-])--(?:' + NAMES + r')' + B + r'+(?!-|\\?["\']?\[REDACTED)\S',
    r'(?<!\w)bearer' + B + r'+(?!\\?["\']?\[REDACTED)\S',
    r'[?&]key=', '://', r'\.eyJ']))
F = ['token', 'TOKEN', 'access_token', 'Refresh_Token', 'api_key', 'apikey', 'secret',
     'Password', '=', '=', ':', ':', '"', '"', '"', "'", '&', ' ', ' ', '\t', '\n', '\u00a0',
     '\u3000', '\u00e9', '\u65e5', 'x', '_', '-', '.', '.', 'eyJ', 'eyJhbGci', 'abc', '7',
     'Authorization', 'authorization', 'Bearer', 'bearer', '?', '/', '{', '}', ',',
     '"token":"', '"Secret" : "', 'password=', '?access_token=', 'Authorization: Bearer ',
     'authorization:bearer\u00a0', 'eyJa.b.c', 'eyJhb.', '.sig']
rng = random.Random(20260301)
out = []
while len(out) < 4000:
    s = ''.join(rng.choice(F) for _ in range(rng.randint(1, 24)))
    if SKIP.search(s):
        continue
    r = s
    for p, rep in P:
        r = p.sub(rep, r)
    if LATER.search(r):
        continue
    out.append([s, r])
print(json.dumps(out))
)py";
  const auto outcome = test_support::run_reader("/usr/bin/python3", {"-c", kScript});
  ASSERT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  const auto samples = nlohmann::json::parse(outcome.standard_output);
  ASSERT_EQ(samples.size(), 4000u);
  int changed = 0;
  for (const auto& sample : samples) {
    const std::string text = sample[0].get<std::string>();
    const std::string expected = sample[1].get<std::string>();
    changed += text != expected;
    EXPECT_EQ(redact_secrets(text), expected) << "input: " << text;
  }
  EXPECT_GT(changed, 400) << "the random texts should hold many secrets";
}

}  // namespace
}  // namespace rovendal::diagnostics
