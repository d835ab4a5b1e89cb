/*
 * Checks the version rules used by the background update with tables of cases. is_update_available
 * weighs installed metadata against the latest version and build id and fails with the parser's
 * message when either version cannot be parsed. version_parts pulls the numeric fields out of a
 * version string, and is_major_update and is_feature_update classify a change from those fields.
 */
#include <gtest/gtest.h>

#include "update/background/version_rules.h"

namespace rovendal::update {
namespace {

using Parts = std::vector<std::uint32_t>;

struct AvailableCase {
  std::string installed_version;
  std::optional<std::string> installed_build;
  std::string latest_version;
  std::optional<std::string> latest_build;
  // A missing answer means the call must fail instead of answering.
  std::optional<bool> answer;  // none: the version does not parse
};

TEST(BackgroundVersionRulesTest, UpdateAvailable) {
  // Semantic-version precedence decides first: "beta.2" is older than "beta.10" because numeric
  // identifiers compare as numbers, and the prerelease "1.5.0-rc.1" is older than "1.5.0". Any
  // number of lowercase leading "v" is accepted, but an uppercase "V" or a leading space makes the
  // version unparsable. A build id decides only between equal versions: "a1" to "a2" is an update,
  // while an equal id, or a missing latest id, is not.
  const AvailableCase cases[] = {
      {"1.4.0", std::nullopt, "1.5.0", std::nullopt, true},
      {"1.5.0-beta.2", "x9", "1.5.0", std::nullopt, true},
      {"1.5.0-beta.2", std::nullopt, "1.5.0-beta.10", std::nullopt, true},
      {"1.5.0", std::nullopt, "1.5.0-rc.1", "r1", false},
      {"1.4.1", std::nullopt, "1.4.0", "new", false},
      {"v1.4.0", "a1", "1.4.0", "b2", true},
      {"1.4.0", "a1", "vv1.4.0", "b2", true},
      {"1.4.0", "a1", "1.4.0", "a1", false},
      {"1.4.0", "a1", "1.4.0", std::nullopt, false},
      {"1.4.0", std::nullopt, "1.4.0", "a1", true},
      {"1.4.0", "A1", "1.4.0", "a1", true},  // build ids compare byte for byte
      // Build metadata is the last tie-break, and a newer one wins without any build id.
      {"1.4.0+1", std::nullopt, "1.4.0+2", std::nullopt, true},
      {"1.4.0+2", std::nullopt, "1.4.0+10", std::nullopt, true},
      {"1.4.0+10", std::nullopt, "1.4.0+9", std::nullopt, false},
      {"1.4.0", std::nullopt, "1.4.0+1", std::nullopt, true},
      {"1.4.0+9", std::nullopt, "1.4.0+a", std::nullopt, true},
      {"1.4.0+a", std::nullopt, "1.4.0+a.1", std::nullopt, true},
      {"1.4.0+b", std::nullopt, "1.4.0+a.1", std::nullopt, false},
      // Equal builds: only a new build id counts.
      {"1.4.0+7", "a1", "1.4.0+7", "a2", true},
      {"1.4.0+7", "a1", "1.4.0+007", "a1", false},
      {"1.4", std::nullopt, "1.5.0", std::nullopt, std::nullopt},
      {"1.4.0", std::nullopt, "V1.5.0", std::nullopt, std::nullopt},
      {"1.4.0", std::nullopt, " 1.5.0", std::nullopt, std::nullopt},
  };
  for (const AvailableCase& c : cases) {
    SCOPED_TRACE(c.installed_version + " -> " + c.latest_version);
    // The installed side always claims the production branch; only its version and build id vary.
    const tracker::InstalledMetadata installed{c.installed_version, "production",
                                               c.installed_build};
    const Result<bool> answer = is_update_available(installed, c.latest_version, c.latest_build);
    if (!c.answer) {
      EXPECT_FALSE(answer.ok());
      continue;
    }
    ASSERT_TRUE(answer.ok()) << answer.error().text();
    EXPECT_EQ(*answer, *c.answer);
  }
}

TEST(BackgroundVersionRulesTest, ParseFailureCarriesTheParserMessage) {
  const Result<bool> answer =
      is_update_available({"1.0.0", "production", std::nullopt}, "1.x.0", std::nullopt);
  ASSERT_FALSE(answer.ok());
  // The error text is passed through exactly as parse_semver gives it for the same string.
  EXPECT_EQ(answer.error().text(), parse_semver("1.x.0").error().text());
}

TEST(BackgroundVersionRulesTest, VersionParts) {
  // Only fields that are wholly digits and fit in 32 bits are kept: "3-beta", "V1", "-1" and the
  // empty field of "1..3" are dropped, "4294967296" overflows and is dropped while "4294967295"
  // stays, "+4" yields 4, and lowercase leading "v"s are stripped first.
  const std::pair<std::string, Parts> cases[] = {
      {"1.2.3", {1, 2, 3}},
      {"1.2.3-beta", {1, 2}},
      {"v1.2.3", {1, 2, 3}},
      {"vv10.0", {10, 0}},
      {"V1.2.3", {2, 3}},
      {"1..3", {1, 3}},
      {"v2", {2}},
      {"+4.5", {4, 5}},
      {"4294967295.4294967296.7", {4294967295u, 7}},
      {"-1.2", {2}},
      {"", {}},
      {"v", {}},
  };
  for (const auto& [text, parts] : cases)
    EXPECT_EQ(version_parts(text), parts) << text;
}

struct RuleCase {
  std::string installed;
  std::string latest;
  bool major;
  bool feature;
};

TEST(BackgroundVersionRulesTest, MajorAndFeatureUpdates) {
  // The first kept field is the major number and the second the minor one: "1.9.0" to "1.10.0" is
  // a feature update because 10 > 9. An empty installed version has no fields, so "1.0.0" counts
  // as major and "0.1.0" as a feature update, while an empty latest version is neither.
  const RuleCase cases[] = {
      {"1.9.0", "2.0.0", true, false},
      {"1.9.3", "2.0.0", true, false},
      {"1.9.0", "1.10.0", false, true},
      // A leading "v" does not hide the major number.
      {"v1.9.0", "2.0.0", true, false},
      {"v1.4.2", "1.5.0", false, true},
      {"1.4.2", "v2.0.0", true, false},
      {"1.4.2", "1.5.0", false, true},
      {"1.4", "1.5", false, true},
      {"1.4.2", "1.4.3", false, false},
      {"1.4.2", "2.0.0", true, false},
      {"1.4.0", "1.4.0", false, false},
      {"2.0.0", "1.9.0", false, false},
      {"", "1.0.0", true, false},
      {"", "0.1.0", false, true},
      {"1.0.0", "", false, false},
      {"1.0.0", "2", true, false},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.installed + " -> " + c.latest);
    // The two answers are checked on every case, and no case expects both at once.
    EXPECT_EQ(is_major_update(c.installed, c.latest), c.major);
    EXPECT_EQ(is_feature_update(c.installed, c.latest), c.feature);
  }
}

}  // namespace
}  // namespace rovendal::update
