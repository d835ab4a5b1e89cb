/*
 * Checks the rules for an offered installer update: the metadata check, the version ranking and
 * the index URL. Each metadata case copies valid_index(), changes one field and compares a single
 * string from outcome(), either "ok " plus the returned version or the error text, so success and
 * failure are checked the same way.
 */
#include <gtest/gtest.h>

#include "update/self_update/rules.h"

namespace rovendal::update {
namespace {

constexpr std::string_view kStore = "https://releases.rovendal.app";
// Sixty-four lower-case hex characters form a well-formed digest.
const std::string kDigest(64, 'a');

InstallerUpdateIndex valid_index() {
  InstallerUpdateIndex index;
  index.version = "1.3.0";
  index.released_at = "2026-12-01T10:00:00Z";
  // File name, URL folder and version must all agree on 1.3.0, with the URL under kStore at
  // /public/installer/windows/1.3.0/x64/ followed by the file name.
  index.file = {"Rovendal.Installer_1.3.0_x64-setup.exe",
                "https://releases.rovendal.app/public/installer/windows/1.3.0/x64/"
                "Rovendal.Installer_1.3.0_x64-setup.exe",
                1024, kDigest};
  return index;
}

// For example, " 1.3.0 " gives "ok 1.3.0", because the returned version is the trimmed one.
std::string outcome(const InstallerUpdateIndex& index, std::string_view store = kStore) {
  auto checked = validate_installer_update_metadata(index, store);
  return checked.ok() ? "ok " + *checked : checked.error().text();
}

constexpr std::string_view kUntrustedUrl =
    "Installer update URL is not the trusted Rovendal location";

TEST(InstallerUpdateRules, AppliesTheRulesInOrder) {
  struct Case {
    std::string name;
    std::function<void(InstallerUpdateIndex&)> change;
    std::string expected;
  };
  const std::string path =
      "/public/installer/windows/1.3.0/x64/Rovendal.Installer_1.3.0_x64-setup.exe";
  // The limits checked here: a release time of 64 bytes passes but 65 bytes with a trailing blank
  // fails, so that blank is not trimmed away. Sizes run from 1 to 268,435,456 (256 × 1,048,576).
  // The digest must have 64 characters in either case, and the file name must match its version
  // with the same case. In the URL, an explicit 443, host case and "." segments are normalised
  // away, while any other port, query, fragment, user name, scheme, host or version folder is
  // refused.
  const std::vector<Case> cases = {
      {"valid", [](auto&) {}, "ok 1.3.0"},
      {"padded version", [](auto& i) { i.version = " 1.3.0 "; }, "ok 1.3.0"},
      {"bad version", [](auto& i) { i.version = "1.3"; },
       "unexpected end of input after minor version number"},
      {"blank release time", [](auto& i) { i.released_at = " \t "; },
       "Installer update has an invalid release timestamp"},
      {"64-byte release time", [](auto& i) { i.released_at = std::string(64, 'x'); }, "ok 1.3.0"},
      {"65 bytes with a trailing blank",
       [](auto& i) { i.released_at = std::string(64, 'x') + " "; },
       "Installer update has an invalid release timestamp"},
      {"name with a colon", [](auto& i) { i.file.filename = "a:b"; },
       "Invalid Windows path component: a:b"},
      {"name in other case",
       [](auto& i) { i.file.filename = "rovendal.installer_1.3.0_x64-setup.exe"; },
       "Manager update filename does not match its version"},
      {"size 0", [](auto& i) { i.file.size = 0; }, "Installer update has an invalid file size"},
      {"size 256 MiB", [](auto& i) { i.file.size = 268'435'456; }, "ok 1.3.0"},
      {"size above 256 MiB", [](auto& i) { i.file.size = 268'435'457; },
       "Installer update has an invalid file size"},
      {"short digest", [](auto& i) { i.file.sha256 = std::string(63, 'a'); },
       "Installer update has an invalid SHA-256 checksum"},
      {"upper-case digest", [](auto& i) { i.file.sha256 = std::string(64, 'F'); }, "ok 1.3.0"},
      {"relative url", [](auto& i) { i.file.url = "/public/x"; }, "relative URL without a base"},
      {"explicit 443", [&](auto& i) { i.file.url = "https://releases.rovendal.app:443" + path; },
       "ok 1.3.0"},
      {"upper-case host", [&](auto& i) { i.file.url = "https://RELEASES.Rovendal.app" + path; },
       "ok 1.3.0"},
      {"dot segment",
       [&](auto& i) {
         // The "." segment is removed before the comparison, so this URL counts as the trusted
         // one.
         i.file.url =
             "https://releases.rovendal.app/public/./installer/windows/1.3.0/x64/"
             "Rovendal.Installer_1.3.0_x64-setup.exe";
       },
       "ok 1.3.0"},
      {"other port", [&](auto& i) { i.file.url = "https://releases.rovendal.app:8443" + path; },
       std::string(kUntrustedUrl)},
      {"query", [&](auto& i) { i.file.url = "https://releases.rovendal.app" + path + "?a=1"; },
       std::string(kUntrustedUrl)},
      {"empty query", [&](auto& i) { i.file.url = "https://releases.rovendal.app" + path + "?"; },
       std::string(kUntrustedUrl)},
      {"fragment", [&](auto& i) { i.file.url = "https://releases.rovendal.app" + path + "#x"; },
       std::string(kUntrustedUrl)},
      {"user name", [&](auto& i) { i.file.url = "https://me@releases.rovendal.app" + path; },
       std::string(kUntrustedUrl)},
      {"plain http", [&](auto& i) { i.file.url = "http://releases.rovendal.app" + path; },
       std::string(kUntrustedUrl)},
      {"other host", [&](auto& i) { i.file.url = "https://releases.rovendal.app.evil" + path; },
       std::string(kUntrustedUrl)},
      {"other version folder",
       [&](auto& i) {
         // The folder says 1.3.1 while the file says 1.3.0, so the path differs from the one built
         // from the version.
         i.file.url =
             "https://releases.rovendal.app/public/installer/windows/1.3.1/x64/"
             "Rovendal.Installer_1.3.0_x64-setup.exe";
       },
       std::string(kUntrustedUrl)},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so changes never carry over from one case to the next.
    InstallerUpdateIndex index = valid_index();
    c.change(index);
    EXPECT_EQ(outcome(index), c.expected) << c.name;
  }
}

// With a loopback store the port belongs to the trusted location: 4711 matches, and leaving out
// the port (which means 443) does not.
TEST(InstallerUpdateRules, ALoopbackStoreKeepsItsPortAndNoOther) {
  InstallerUpdateIndex index = valid_index();
  const std::string path =
      "/public/installer/windows/1.3.0/x64/Rovendal.Installer_1.3.0_x64-setup.exe";
  index.file.url = "https://127.0.0.1:4711" + path;
  EXPECT_EQ(outcome(index, "https://127.0.0.1:4711"), "ok 1.3.0");
  index.file.url = "https://127.0.0.1" + path;
  EXPECT_EQ(outcome(index, "https://127.0.0.1:4711"), kUntrustedUrl);
  auto url = installer_update_index_url("https://127.0.0.1:4711");
  ASSERT_TRUE(url.ok());
  // The index URL is the store origin followed by /public/installer/latest.json.
  EXPECT_EQ(url->serialize(), "https://127.0.0.1:4711/public/installer/latest.json");
}

// A single "v" prefix is accepted. A pre-release of the running version ranks lower, and build
// metadata breaks the final tie: "1.2.2+5" beats "1.2.2".
TEST(InstallerUpdateRules, RanksVersionsWithBuildMetadataAsTheLastTieBreak) {
  struct Case {
    std::string offered;
    bool newer;
  };
  const Case cases[] = {
      {"1.2.2", false},  {"v1.2.2", false},     {"vv1.2.2", false},
      {"1.2.1", false},  {"1.2.2-rc.1", false}, {"1.2.3-rc.1", true},
      {"1.2.2+5", true}, {"1.3.0", true},       {"v1.3.0", true},
  };
  for (const Case& c : cases) {
    auto newer = is_newer_installer(c.offered, "1.2.2");
    ASSERT_TRUE(newer.ok()) << c.offered;
    EXPECT_EQ(*newer, c.newer) << c.offered;
  }
  // Build identifiers are compared piece by piece: numbers by value (2 < 10), numbers before
  // letters (10 < a), a shorter prefix first (a < a.1), and letters in order (a < b).
  const std::pair<std::string, std::string> ordered[] = {
      {"1.2.2+1", "1.2.2+2"},   {"1.2.2+2", "1.2.2+10"}, {"1.2.2+10", "1.2.2+a"},
      {"1.2.2+a", "1.2.2+a.1"}, {"1.2.2+a", "1.2.2+b"},
  };
  for (const auto& [low, high] : ordered) {
    EXPECT_TRUE(*is_newer_installer(high, low)) << high << " > " << low;
    EXPECT_FALSE(*is_newer_installer(low, high)) << low << " < " << high;
  }
  // A version that cannot be parsed gives an error, not a ranking.
  EXPECT_FALSE(is_newer_installer("1.x", "1.2.2").ok());
}

}  // namespace
}  // namespace rovendal::update
