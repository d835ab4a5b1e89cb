/*
 * Checks the three address builders of the release code against a fixed store base: the manifest
 * address, the check that a manifest's download address is the trusted location, and the address
 * of one file inside it. Each case compares a single string, so a success and a failure share one
 * expected column.
 */
#include "releases/release_addresses.h"

#include <gtest/gtest.h>

namespace rovendal {
namespace {

constexpr std::string_view kStore = "https://files.example";

// Successes become the serialised URL and failures become the error text prefixed with "!", so a
// URL can never be mistaken for an error message.
std::string outcome_of(const Result<Url>& result) {
  return result.ok() ? result->serialize() : "!" + result.error().text();
}

TEST(ManifestUrlTest, FolderIsTheBuildIdOrTheTrimmedVersion) {
  EXPECT_EQ(outcome_of(manifest_url(kStore, " v1.4.0 ", std::nullopt)),
            "https://files.example/v1.4.0/manifest.json");
  EXPECT_EQ(outcome_of(manifest_url(kStore, "1.4.0", "b123")),
            "https://files.example/b123/manifest.json");
  // The version is still parsed when a build ID picks the folder, so "1.4" fails even though it
  // does not appear in the address.
  EXPECT_EQ(outcome_of(manifest_url(kStore, "1.4", "b123")),
            "!unexpected end of input after minor version number");
  EXPECT_EQ(outcome_of(manifest_url(kStore, "1.4.0", "..")), "!Invalid release build ID");
  EXPECT_EQ(outcome_of(manifest_url(kStore, "1.4.0", "")), "!Invalid release build ID");
  EXPECT_EQ(outcome_of(manifest_url("mailto:x", "1.4.0", std::nullopt)),
            "!Invalid manifest base URL");
}

TEST(ValidateDownloadUrlTest, ComparesSerialisedForms) {
  struct Case {
    std::string download_url;
    std::string outcome;
  };
  const std::string trusted = "https://files.example/b123/windows/";
  const std::string refused = "!Manifest download URL is not the trusted Rovendal release location";
  // Scheme and host case, the default port 443 and dot segments all vanish when serialised, so
  // those forms match; a missing trailing slash, another folder, host, query, fragment, user info
  // or plain http do not. Parse errors pass through with their own text.
  const Case cases[] = {
      {trusted, trusted},
      {"HTTPS://FILES.Example:443/b123/windows/", trusted},
      {"https://files.example/b123/x/../windows/", trusted},
      {"https://files.example/b123/windows", refused},
      {"https://files.example/b124/windows/", refused},
      {"https://other.example/b123/windows/", refused},
      {"https://files.example/b123/windows/?x=1", refused},
      {"https://files.example/b123/windows/#top", refused},
      {"https://user@files.example/b123/windows/", refused},
      {"http://files.example/b123/windows/", refused},
      {"", "!relative URL without a base"},
      {"/b123/windows/", "!relative URL without a base"},
      {"https://files.example:99999/", "!invalid port number"},
      {"https://fi les.example/", "!invalid domain character"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_of(validate_download_url(kStore, "1.4.0", "b123", c.download_url)), c.outcome)
        << c.download_url;
  }
  EXPECT_EQ(outcome_of(validate_download_url("mailto:x", "1.4.0", "b123", trusted)),
            "!Invalid download base URL");
}

TEST(FileDownloadUrlTest, FileNameIsExactlyOneSegmentOfTheTrustedLocation) {
  ManifestResponse manifest;
  manifest.version = "1.4.0";
  manifest.build_id = "b123";
  manifest.platforms.windows.download_url = "https://files.example/b123/windows/";
  struct Case {
    std::string filename;
    std::string outcome;
  };
  const std::string base = "https://files.example/b123/windows/";
  // A literal percent sign is itself encoded, so "%2e%2e" cannot later decode to a parent folder;
  // names the Windows path rules refuse fail before any URL is built.
  const Case cases[] = {
      {"Rovendal.dll", base + "Rovendal.dll"},
      {"my file.dll", base + "my%20file.dll"},
      // Names that would otherwise start a fragment or climb out of the folder.
      {"a#b.dll", base + "a%23b.dll"},
      {"%2e%2e", base + "%252e%252e"},
      {"100%.txt", base + "100%25.txt"},
      {"a?b", "!Invalid Windows path component: a?b"},
      {"..", "!Invalid Windows path component: .."},
      {"a\\b", "!Invalid Windows path component: a\\b"},
      {"con.txt", "!Reserved Windows path component: con.txt"},
  };
  for (const Case& c : cases) {
    ManifestFile file{c.filename, "", 1, "C:\\Rovendal"};
    EXPECT_EQ(outcome_of(file_download_url(kStore, manifest, file)), c.outcome) << c.filename;
  }
  // A download address under another build is refused before the file name is appended.
  manifest.platforms.windows.download_url = "https://files.example/b999/windows/";
  EXPECT_EQ(outcome_of(file_download_url(kStore, manifest, {"a.dll", "", 1, ""})),
            "!Manifest download URL is not the trusted Rovendal release location");
}

}  // namespace
}  // namespace rovendal
