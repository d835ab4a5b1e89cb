/*
 * Checks the release identifier rules: branch names, version strings and build IDs, each validated
 * on its own. It then checks validate_latest_release, which applies those rules to a service
 * answer, and branch_list_url, which builds the service query. Each table row pairs an input with
 * either the expected returned text or "!" plus the error text, so one comparison covers success
 * and the failure message alike.
 */
#include "releases/release_identifiers.h"

#include <gtest/gtest.h>

#include "releases/release_service_client.h"

namespace rovendal {
namespace {

// One table row: the input and its expected outcome, in the form that outcome_of produces.
struct IdentifierCase {
  std::string text;
  std::string outcome;  // the returned text, or "!" followed by the error message
};

// Folds a result into one string so success and failure compare the same way; a failure whose
// message is "x" becomes "!x".
std::string outcome_of(const Result<std::string>& result) {
  return result.ok() ? *result : "!" + result.error().text();
}

// Branches are accepted up to 64 bytes. An empty name, a 65-byte name, a dot, a leading space and
// a non-ASCII letter all fail with the same fixed message.
TEST(ReleaseIdentifiersTest, BranchRule) {
  for (const std::string& ok :
       {std::string("production"), std::string("beta_2-x"), std::string(64, 'a')}) {
    EXPECT_TRUE(validate_release_branch(ok).ok()) << ok;
  }
  for (const std::string& bad : {std::string(""), std::string(65, 'a'), std::string("a.b"),
                                 std::string(" beta"), std::string("bêta")}) {
    auto result = validate_release_branch(bad);
    ASSERT_FALSE(result.ok()) << bad;
    EXPECT_EQ(result.error().text(), "Invalid release branch");
  }
}

// White space, including Unicode space, is trimmed before parsing. Parser messages pass through
// unchanged, while the length and character checks give the generic message. "vv1.2.3" is accepted
// as written, but an uppercase V reaches the parser and fails there.
TEST(ReleaseIdentifiersTest, VersionRule) {
  const IdentifierCase cases[] = {
      {" v1.2.3 ", "v1.2.3"},
      {"vv1.2.3", "vv1.2.3"},
      {"1.2.3-rc.1+build.5", "1.2.3-rc.1+build.5"},
      {"\u00a01.0.0\u3000", "1.0.0"},  // Unicode white space is trimmed
      {"V1.2.3", "!unexpected character 'V' while parsing major version number"},
      {"1.2", "!unexpected end of input after minor version number"},
      {"01.2.3", "!invalid leading zero in major version number"},
      {"1.2.3_4", "!Invalid release version"},
      {"", "!Invalid release version"},
      {"   ", "!Invalid release version"},
      {std::string(62, '1') + ".0.0", "!Invalid release version"},  // 66 bytes
      {"1.2.3-", "!empty identifier segment in pre-release"},
      {"1.2.3-01", "!invalid leading zero in pre-release identifier"},
  };
  for (const IdentifierCase& c : cases) {
    EXPECT_EQ(outcome_of(validate_release_version(c.text)), c.outcome) << c.text;
  }
}

// Build IDs are not trimmed and may be up to 128 bytes. A leading dot or hyphen, two dots in a
// row, a slash or a space each give one message.
TEST(ReleaseIdentifiersTest, BuildIdRule) {
  const IdentifierCase cases[] = {
      {"b123", "b123"},
      {"A.b-c_d", "A.b-c_d"},
      {std::string(128, 'x'), std::string(128, 'x')},
      {std::string(129, 'x'), "!Invalid release build ID"},
      {"abc..def", "!Invalid release build ID"},
      {"-abc", "!Invalid release build ID"},
      {".abc", "!Invalid release build ID"},
      {" abc", "!Invalid release build ID"},  // not trimmed
      {"", "!Invalid release build ID"},
      {"a/b", "!Invalid release build ID"},
  };
  for (const IdentifierCase& c : cases) {
    EXPECT_EQ(outcome_of(validate_build_id(c.text)), c.outcome) << c.text;
  }
}

// The expected branch is "production" in every row, and the branch compare is case-sensitive, so
// "Production" is refused before the version is checked. A blank or absent build ID ends up
// absent, shown as "-", while "  b7  " is kept as "b7".
TEST(ValidateLatestReleaseTest, ChecksBranchThenVersionThenBuildId) {
  struct Case {
    LatestRelease release;
    std::string outcome;  // the build id kept ("-" for absent), or "!" and the message
  };
  const Case cases[] = {
      {{" v1.2.3 ", "production", "  b7  "}, "b7"},
      {{"1.2.3", "production", "   "}, "-"},
      {{"1.2.3", "production", std::nullopt}, "-"},
      {{"1.2.3", "Production", "b7"},
       "!The release service returned branch Production instead of production"},
      {{"1.2", "production", "b7"}, "!unexpected end of input after minor version number"},
      {{"1.2.3", "production", "abc..def"}, "!Invalid release build ID"},
  };
  for (const Case& c : cases) {
    Result<LatestRelease> checked = validate_latest_release(c.release, "production");
    const std::string outcome = !checked.ok()       ? "!" + checked.error().text()
                                : checked->build_id ? *checked->build_id
                                                    : "-";
    EXPECT_EQ(outcome, c.outcome) << c.release.version;
    if (checked.ok()) {
      // The returned release keeps the version as received, so " v1.2.3 " keeps its spaces even
      // though validation trims it.
      EXPECT_EQ(checked->version, c.release.version);  // kept as received
    }
  }
}

// The base URL is normalised: the host is lowercased and the default port 443 is dropped, then
// platform and branch follow in that order. A base with no host fails with "empty host".
TEST(BranchListUrlTest, FormEncodesThePairsInOrder) {
  auto url = branch_list_url("https://Releases.Example:443", ReleasePlatform::windows);
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->serialize(),
            "https://releases.example/tracker/latest-version?platform=windows&branch=production");
  EXPECT_EQ(branch_list_url("https://h", ReleasePlatform::macos)->serialize(),
            "https://h/tracker/latest-version?platform=macos&branch=production");
  EXPECT_EQ(branch_list_url("https://", ReleasePlatform::windows).error().text(), "empty host");
}

}  // namespace
}  // namespace rovendal
