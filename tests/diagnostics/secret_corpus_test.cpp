// Secrets of the common shapes written into the logs of a machine: the package that the real
// program builds, extracted by an independent reader, holds none of them in any entry (the reports
// included), while the text around each one is still there.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "diagnostics/archive_readers.h"
#include "diagnostics/program_environment.h"
#include "diagnostics/seeded_machine.h"
#include "support/ipc_stdio_session.h"

namespace rovendal::diagnostics {
namespace {

using nlohmann::json;
using test_support::IpcStdioSession;
using testing::at;
using testing::DiagnosticMachine;
using testing::program_environment;

struct Shape {
  const char* what;
  std::string secret;
  std::string line;      // the log line that holds the secret
  std::string redacted;  // the same line as the package must store it
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"unterminated value", "Tok-01", R"({"token":"Tok-01)", R"({"token":"[REDACTED])"},
      {"JSON member", "Pw-02", R"(body {"password":"Pw-02","user":"bob"})",
       R"(body {"password":"[REDACTED]","user":"bob"})"},
      {"JSON inside a JSON string", "Pw-03", R"(msg "{\"password\":\"Pw-03\",\"user\":\"bob\"}")",
       R"(msg "{\"password\":\"[REDACTED]\",\"user\":\"bob\"}")"},
      {"client_secret", "Cs-04", R"({"client_secret":"Cs-04","id":7})",
       R"({"client_secret":"[REDACTED]","id":7})"},
      {"csrf_token", "Csrf-05", R"({"csrf_token": "Csrf-05"})", R"({"csrf_token": "[REDACTED]"})"},
      {"id_token", "Idt-06", R"({"id_token":"Idt-06"})", R"({"id_token":"[REDACTED]"})"},
      {"passwd", "Pwd-07", "login passwd=Pwd-07 next", "login passwd=[REDACTED] next"},
      {"pwd and a colon", "Pwd-08", "pwd: Pwd-08 next", "pwd: [REDACTED] next"},
      {"value in quotation marks", "Pw-09 with blanks", R"(password="Pw-09 with blanks" next)",
       R"(password="[REDACTED]" next)"},
      {"value in apostrophes", "Pw-10", "password='Pw-10' next", "password='[REDACTED]' next"},
      {"blanks around the equals sign", "Pw-11", "password = Pw-11 next",
       "password = [REDACTED] next"},
      {"colon", "Pw-12", "settings password: Pw-12", "settings password: [REDACTED]"},
      {"Basic", "dXNlcjpQdy0xMw==", "Authorization: Basic dXNlcjpQdy0xMw== (basic)",
       "Authorization: Basic [REDACTED] (basic)"},
      {"Token scheme", "Tok-14", "Authorization: Token Tok-14 more",
       "Authorization: Token [REDACTED] more"},
      {"Bearer", "Bearer-15", "Authorization: Bearer Bearer-15 more",
       "Authorization: Bearer [REDACTED] more"},
      {"header as a Python dict",
       "UHctMTY=", "headers {'Authorization': 'Basic UHctMTY=', 'Accept': '*/*'}",
       "headers {'Authorization': 'Basic [REDACTED]', 'Accept': '*/*'}"},
      {"Cookie", "Sid-17", "Cookie: sid=Sid-17; theme=dark", "Cookie: [REDACTED]"},
      {"Set-Cookie", "Sid-18", "Set-Cookie: sid=Sid-18; Path=/; HttpOnly",
       "Set-Cookie: [REDACTED]"},
      {"X-Api-Key", "Key-19", "X-Api-Key: Key-19 more", "X-Api-Key: [REDACTED] more"},
      {"address with a password", "Pw-20", "connect https://bob:Pw-20@db.example:5432/x",
       "connect https://bob:[REDACTED]@db.example:5432/x"},
      {"JWT right after a letter", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJQdy0yMSJ9.c2lnLTIx",
       "idxeyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJQdy0yMSJ9.c2lnLTIx end", "idx[REDACTED_JWT] end"},
      {"query parameter", "At-22", "GET /jobs?access_token=At-22&page=2",
       "GET /jobs?access_token=[REDACTED]&page=2"},
      {"accessToken", "At-50", R"({"accessToken":"At-50","user":"bob"})",
       R"({"accessToken":"[REDACTED]","user":"bob"})"},
      {"refreshToken", "Rt-51", R"({"expires":3600,"refreshToken":"Rt-51"})",
       R"({"expires":3600,"refreshToken":"[REDACTED]"})"},
      {"authToken", "Auth-52", "login authToken=Auth-52 ok", "login authToken=[REDACTED] ok"},
      {"sessionToken", "St-53", "resume sessionToken=St-53 ok",
       "resume sessionToken=[REDACTED] ok"},
      {"clientSecret", "Cs-54", R"({"clientSecret":"Cs-54","id":7})",
       R"({"clientSecret":"[REDACTED]","id":7})"},
      {"AccessToken header", "At-55", "AccessToken: At-55 more", "AccessToken: [REDACTED] more"},
      {"idToken", "Idt-56", R"({"idToken":"Idt-56"})", R"({"idToken":"[REDACTED]"})"},
      {"refresh-token", "Rt-57", "renew refresh-token=Rt-57 ok",
       "renew refresh-token=[REDACTED] ok"},
      {"auth_token", "Auth-58", "auth_token=Auth-58 ok", "auth_token=[REDACTED] ok"},
      {"passphrase", "Pp-59", "unlock passphrase=Pp-59 ok", "unlock passphrase=[REDACTED] ok"},
      {"session_id", "Sid-60", "resume session_id=Sid-60 ok", "resume session_id=[REDACTED] ok"},
      {"sessionid", "Sid-61", "resume sessionid=Sid-61 ok", "resume sessionid=[REDACTED] ok"},
      {"api-key header", "Key-62", "api-key: Key-62 more", "api-key: [REDACTED] more"},
      {"scheme word after a key", "Bt-63", "token: Bearer Bt-63 more",
       "token: Bearer [REDACTED] more"},
      {"scheme word after a parameter", "Bt-64", "GET /x?token=Bearer Bt-64 ok",
       "GET /x?token=Bearer [REDACTED] ok"},
      {"Bearer in prose", "Bt-65", "Sending request with Bearer Bt-65",
       "Sending request with Bearer [REDACTED]"},
      {"--password", "Pw-66", "run app --password Pw-66 --verbose",
       "run app --password [REDACTED] --verbose"},
      {"--password=", "Pw-67", "run app --password=Pw-67 --verbose",
       "run app --password=[REDACTED] --verbose"},
      {"--api-key", "Key-68", "run app --api-key Key-68 --verbose",
       "run app --api-key [REDACTED] --verbose"},
      {"--client-secret quoted", "Cs 69", R"(run app --client-secret "Cs 69" --verbose)",
       R"(run app --client-secret "[REDACTED]" --verbose)"},
      {"web API key in an address", "Key-70",
       "GET "
       "https://api.example.com/ISteamUser/GetPlayerSummaries/v2/"
       "?key=Key-70&steamids=76561198000000005",
       "GET "
       "https://api.example.com/ISteamUser/GetPlayerSummaries/v2/"
       "?key=[REDACTED]&steamids=76561198000000005"},
      {"a key's value inside an address's password", "Pw-71/b",
       "GET https://user:apikey:Pw-71/b&@host/x", "GET https://user:[REDACTED]@host/x"},
  };
  return all;
}

// Secrets that the reports copy from the logs' marker lines.
constexpr const char* kVersionSecret = "Ver-31";
constexpr const char* kUserSecret = "User-32";
constexpr const char* kBlankFieldSecret = "Blank-33";
constexpr const char* kGameVersionSecret = "Game-34";
constexpr const char* kPluginSecret = "UGx1Zy0zNQ==";
constexpr const char* kGameUserSecret = "Gu-36";

std::string corpus_lines(const std::string& line_end) {
  std::string text;
  for (const Shape& shape : shapes())
    text += "2025-03-07 08:52:00 " + shape.line + line_end;
  return text;
}

std::string tracker_log() {
  return std::string("2025-03-07 08:50:00 Rovendal tracker starting version=2.1.0;password=") +
         kVersionSecret +
         "\n"
         "2025-03-07 08:50:01 Game detected id=EUT2\n"
         "2025-03-07 08:50:02 [Core] Logged in as 76561198000000005 (token: " +
         kUserSecret +
         ")\n"
         "2025-03-07 08:50:03 Authentication successful - online mode\n"
         "2025-03-07 08:50:04 Rovendal tracker loaded successfully\n"
         "2025-03-07 08:50:05 Invalid token: signature mismatch\n"
         "2025-03-07 08:51:00 Outbound payload has blank name fields at: job.name, api_key=" +
         kBlankFieldSecret + "\n" + corpus_lines("\n");
}

std::string game_log() {
  return std::string("00:00:00.000 : Euro Truck Simulator 2 init\n") +
         "00:00:01.000 : [ufs] Loaded pack set version 1.53.2.4s?token=" + kGameVersionSecret +
         "\n"
         "00:00:02.000 : loading 'Rovendal' 'D:\\x\\bin\\win_x64\\plugins\\Rovendal.dll'\n"
         "00:00:02.100 : [ROVENDAL] [INFO] Version: 2.1.0 Authorization: Basic " +
         kPluginSecret +
         "\n"
         "00:00:02.400 : Steam connected - User: password=" +
         kGameUserSecret + " (ID: 76561198000000005)\n" + corpus_lines("\r\n");
}

std::string utf16(const std::string& ascii, bool little_endian) {
  std::string bytes;
  for (char c : ascii) {
    bytes += little_endian ? c : '\0';
    bytes += little_endian ? '\0' : c;
  }
  return bytes;
}

testing::ArchiveEntries build_package(DiagnosticMachine& m, const std::string& destination) {
  m.folder("C:\\Users\\User\\Desktop");
  IpcStdioSession session(program_environment(m));
  const json reply = session.call("create_diagnostic_package",
                                  {{"destination", destination}, {"continueWithStaleLogs", true}});
  EXPECT_TRUE(reply.contains("ok")) << reply;
  EXPECT_EQ(session.finish(), 0);
  return testing::read_archive(m.host(destination));
}

TEST(SecretCorpus, NoSecretReachesThePackageAndTheTextAroundThemStays) {
  DiagnosticMachine m;
  testing::seed_full_machine(m);
  using testing::kDocuments;
  using testing::kLocalAppData;
  m.file(at(kLocalAppData, "Rovendal\\rovendal.log"), tracker_log(), 5 * 60);
  m.file(at(kDocuments, "Euro Truck Simulator 2\\game.log.txt"), game_log(), 12 * 60);
  // The other logs in UTF-16, with and without a byte-order mark.
  m.file(at(kDocuments, "American Truck Simulator\\game.log.txt"),
         utf16("00:00:00.000 : American Truck Simulator init\r\n" + corpus_lines("\r\n"), true),
         25 * 60);
  m.file(at(kLocalAppData, "Rovendal\\archive\\2025-03-06.LOG"),
         "\xFE\xFF" + utf16(corpus_lines("\n"), false), 86400);
  m.file(at(kLocalAppData, "Rovendal Installer\\error.log"), corpus_lines("\n"), 7200);

  const testing::ArchiveEntries entries = build_package(m, "C:\\Users\\User\\Desktop\\support.zip");
  std::vector<std::string> secrets = {kVersionSecret,     kUserSecret,   kBlankFieldSecret,
                                      kGameVersionSecret, kPluginSecret, kGameUserSecret};
  for (const Shape& shape : shapes())
    secrets.push_back(shape.secret);
  for (const std::string& name : entries.names) {
    for (const std::string& secret : secrets)
      EXPECT_EQ(entries[name].find(secret), std::string::npos) << secret << " in " << name;
  }

  for (const char* name :
       {"Rovendal/rovendal.log", "Rovendal/archive/2025-03-06.LOG", "Game/game.log.txt",
        "Game/American Truck Simulator/game.log.txt", "Installer/error.log"}) {
    for (const Shape& shape : shapes()) {
      EXPECT_NE(entries[name].find("2025-03-07 08:52:00 " + shape.redacted), std::string::npos)
          << shape.what << " in " << name;
    }
  }

  // An error text after a key is no secret.
  EXPECT_NE(entries["Rovendal/rovendal.log"].find(
                "2025-03-07 08:50:05 Invalid token: signature mismatch\n"),
            std::string::npos);

  const json report = json::parse(entries["diagnostic.json"]);
  EXPECT_EQ(report["rovendal"]["version"], "2.1.0;password=[REDACTED]");
  EXPECT_EQ(report["identity"]["rovendal_log"]["username"], "token: [REDACTED]");
  EXPECT_EQ(report["identity"]["rovendal_log"]["steam_id"], "76561198000000005");
  EXPECT_EQ(report["identity"]["game_log"]["username"], "password=[REDACTED]");
  EXPECT_EQ(report["game"]["version"], "1.53.2.4s?token=[REDACTED]");
  EXPECT_EQ(report["issues"][0]["blank_name_fields"], json({"job.name", "api_key=[REDACTED]"}));
  const std::string& text = entries["diagnostic.txt"];
  for (const char* line :
       {"Version: 2.1.0;password=[REDACTED]\r\n", "Rovendal Log Username: token: [REDACTED]\r\n",
        "  Blank Field: api_key=[REDACTED]\r\n", "Version: 1.53.2.4s?token=[REDACTED]\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

// A log longer than the read window: its tail starts inside a secret, whose end alone no redaction
// could recognise; the package starts the log at the next line.
TEST(SecretCorpus, ALogCutAtTheWindowStartsAtTheNextLine) {
  DiagnosticMachine m;
  testing::seed_full_machine(m);
  const std::string cut_line = "2025-03-07 08:49:59 password=Pw-40-CUT-HERE-TAILSECRET\n";
  const std::string window_start = "TAILSECRET";
  std::string log = cut_line;
  const std::size_t cut = cut_line.find(window_start);
  const std::string body =
      "2025-03-07 08:50:00 Rovendal tracker starting version=2.1.0\n"
      "2025-03-07 08:50:03 Authentication successful - online mode\n"
      "2025-03-07 08:50:04 Rovendal tracker loaded successfully\n";
  const std::size_t window = 64u << 20;
  while (log.size() + body.size() <= window + cut)
    log += body;
  log += std::string(window + cut - log.size() - 1, '.') + "\n";
  ASSERT_EQ(log.size(), window + cut);
  m.file(at(testing::kLocalAppData, "Rovendal\\rovendal.log"), log, 5 * 60);

  const testing::ArchiveEntries entries = build_package(m, "C:\\Users\\User\\Desktop\\long.zip");
  const std::string& stored = entries["Rovendal/rovendal.log"];
  EXPECT_TRUE(stored.starts_with(body)) << stored.substr(0, 200);
  for (const std::string& name : entries.names)
    EXPECT_EQ(entries[name].find(window_start), std::string::npos) << name;
  const json report = json::parse(entries["diagnostic.json"]);
  EXPECT_EQ(report["rovendal"]["log_truncated"], true);
  EXPECT_EQ(report["rovendal"]["version"], "2.1.0");
}

}  // namespace
}  // namespace rovendal::diagnostics
