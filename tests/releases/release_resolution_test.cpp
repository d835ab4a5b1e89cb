/*
 * Tests how a published manifest becomes a full manifest response. Install locations are read from
 * JSON, with a leading "{game}" turned into the installer's placeholder, and are looked up per
 * file name. complete_manifest merges them with the requested version, branch and build ID.
 * validate_resolved_manifest then wraps any refusal in a message naming the requested release.
 */
#include "releases/release_resolution.h"

#include <gtest/gtest.h>

#include "base/json_reader.h"

namespace rovendal {
namespace {

// Only an exact lowercase "{game}" at the very start is expanded. Other case, a later position and
// surrounding spaces are all kept as written.
TEST(InstallLocationsTest, ReadingExpandsOnlyALeadingPlaceholder) {
  Result<InstallLocationMap> map = parse_install_locations(*parse_json_value(
      R"({"windows":{"a.dll":"{game}\\bin\\win_x64","b.dll":"{GAME}","c.dll":"C:\\{game}","d.dll":" C:\\Rovendal "}})"));
  ASSERT_TRUE(map.ok()) << map.error().text();
  EXPECT_EQ(map->at("a.dll"), "%game_install_location%\\bin\\win_x64");
  EXPECT_EQ(map->at("b.dll"), "{GAME}");
  EXPECT_EQ(map->at("c.dll"), "C:\\{game}");
  EXPECT_EQ(map->at("d.dll"), " C:\\Rovendal ");
  EXPECT_EQ(expand_game_placeholder("{game}"), "%game_install_location%");

  // A missing or null Windows section gives one fixed error. An entry that is blank, white space
  // only (Unicode space included) or not a string gives an error naming its key. With "b" blank
  // and "a" a number, the message names a, because the parsed JSON object keeps its keys sorted
  // rather than in written order.
  const std::pair<std::string, std::string> failures[] = {
      {R"([])", "Install locations have no Windows section"},
      {R"({"windows":null})", "Install locations have no Windows section"},
      {R"({"windows":{"b":"  ","a":1}})", "Install location for a is invalid"},
      {R"({"windows":{"x":"\u3000"}})", "Install location for x is invalid"},
  };
  for (const auto& [text, message] : failures) {
    Result<InstallLocationMap> failed = parse_install_locations(*parse_json_value(text));
    EXPECT_EQ(failed.ok() ? "" : failed.error().text(), message) << text;
  }
}

// An exact match wins. Otherwise names are compared with ASCII-only case folding, so "TRACKER.exe"
// finds "Tracker.EXE" but "äb.dll" misses "ÄB.dll". A missing map fails the same way as a missing
// name.
TEST(InstallLocationsTest, LookupPrefersExactThenAsciiCaseInsensitive) {
  const InstallLocationMap map = {{"Tracker.EXE", "C:\\Folded"},
                                  {"a.dll", "C:\\Lower"},
                                  {"A.dll", "C:\\Upper"},
                                  {"ÄB.dll", "C:\\Rovendal"}};
  EXPECT_EQ(*published_install_location("A.dll", map), "C:\\Upper");
  EXPECT_EQ(*published_install_location("TRACKER.exe", map), "C:\\Folded");
  EXPECT_EQ(published_install_location("äb.dll", map).error().text(),
            "No install location is published for äb.dll");
  EXPECT_EQ(published_install_location("x", std::nullopt).error().text(),
            "No install location is published for x");
}

// With no published version, the requested version is copied untrimmed. A file with its own
// install location, even an empty one, keeps it; only absent locations are looked up. A published
// build ID must equal the requested one, and when none is requested the result has none. A
// published version, even an empty one, replaces the requested version.
TEST(CompleteManifestTest, BuildIdsVersionAndBranch) {
  PublishedManifest published;
  published.platforms.windows.files = {{"a.dll", "c", 1, std::nullopt}, {"b.dll", "c", 1, ""}};
  const InstallLocationMap map = {{"a.dll", "C:\\Rovendal"}};

  Result<ManifestResponse> completed = complete_manifest(published, " 1.0.0 ", "beta", "b1", map);
  ASSERT_TRUE(completed.ok());
  EXPECT_EQ(completed->version, " 1.0.0 ");  // the request as passed
  EXPECT_EQ(completed->branch, "beta");
  EXPECT_EQ(completed->build_id, std::optional<std::string>("b1"));
  EXPECT_EQ(completed->platforms.windows.files[0].install_location, "C:\\Rovendal");
  EXPECT_EQ(completed->platforms.windows.files[1].install_location, "");  // kept, not looked up

  published.build_id = "b2";
  EXPECT_EQ(complete_manifest(published, "1.0.0", "beta", "b1", map).error().text(),
            "Manifest build ID b2 does not match requested build ID b1");
  EXPECT_FALSE(complete_manifest(published, "1.0.0", "beta", std::nullopt, map)->build_id);
  published.version = "";
  EXPECT_EQ(complete_manifest(published, "1.0.0", "beta", "b2", map)->version, "");
  EXPECT_EQ(complete_manifest(published, "1.0.0", "beta", "b2", std::nullopt).error().text(),
            "No install location is published for a.dll");
}

// A manifest with only a version set is refused for its branch. The requested version goes into
// the message exactly as passed, spaces included, and the error carries the
// invalid_release_manifest kind.
TEST(ValidateResolvedManifestTest, WrapsTheRefusalWithTheRequestedVersion) {
  ManifestResponse manifest;
  manifest.version = "1.0.0";
  Result<void> refused = validate_resolved_manifest("https://files.example", manifest, " 1.0.0 ");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(
      refused.error().text(),
      "Release  1.0.0  has an incompatible manifest: Manifest contains an invalid release branch");
  EXPECT_TRUE(refused.error().has_kind(ErrorKind::invalid_release_manifest));
}

}  // namespace
}  // namespace rovendal
