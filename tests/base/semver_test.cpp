/*
 * Checks parse_semver, compare_semver and rank_semver against fixed tables. A parse outcome is
 * compared as one string: to_string on success, or "!" followed by the error text on refusal. That
 * lets accepted and refused inputs share a table. The order tables list versions in ascending
 * order and are checked neighbour by neighbour. compare_semver ignores build metadata, while
 * rank_semver uses it as the final tie break.
 */
#include "base/semver.h"

#include <gtest/gtest.h>

namespace rovendal {
namespace {

TEST(SemverTest, ParsesTheGrammarOnly) {
  // Leading zeros are refused only where a part is numeric. "0A" and "-" pass as pre-release
  // identifiers and "01" passes in build metadata, but "01" as a pre-release identifier fails. The
  // largest u64 is accepted and one more is refused. Surrounding spaces are never trimmed.
  const std::pair<std::string, std::string> cases[] = {
      {"1.2.3", "1.2.3"},
      {"0.0.0-alpha.1+build.01", "0.0.0-alpha.1+build.01"},
      {"1.0.0-0A.-", "1.0.0-0A.-"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
      {"", "!empty string, expected a semver version"},
      {"1", "!unexpected end of input after major version number"},
      {"1.2", "!unexpected end of input after minor version number"},
      {"1.2.", "!unexpected end of input while parsing patch version number"},
      {"01.2.3", "!invalid leading zero in major version number"},
      {"1.02.3", "!invalid leading zero in minor version number"},
      {"v1.2.3", "!unexpected character 'v' while parsing major version number"},
      {" 1.2.3", "!unexpected character ' ' while parsing major version number"},
      {"1.2.3 ", "!unexpected character ' ' after patch version number"},
      {"1.2.3-", "!empty identifier segment in pre-release"},
      {"1.2.3-a..b", "!empty identifier segment in pre-release"},
      {"1.2.3-01", "!invalid leading zero in pre-release identifier"},
      {"1.2.3+", "!empty identifier segment in build metadata"},
      {"1.2.3-a_b", "!unexpected character '_' after pre-release identifier"},
      {"18446744073709551616.0.0", "!value of major version number exceeds u64::MAX"},
  };
  for (const auto& [text, outcome] : cases) {
    Result<Semver> parsed = parse_semver(text);
    EXPECT_EQ(parsed.ok() ? parsed->to_string() : "!" + parsed.error().text(), outcome) << text;
  }
}

TEST(SemverTest, PrecedenceFollowsTheSpecification) {
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                             "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                             "1.1.0",       "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    // Parse results are dereferenced without a check, so every entry in the table must parse.
    EXPECT_TRUE(compare_semver(*parse_semver(ascending[i]), *parse_semver(ascending[i + 1])) < 0)
        << ascending[i] << " < " << ascending[i + 1];
  }
  // Build metadata that differs and nothing else leaves compare_semver at zero.
  EXPECT_TRUE(compare_semver(*parse_semver("1.0.0+a"), *parse_semver("1.0.0+b")) == 0);
}

TEST(SemverTest, RankTakesBuildMetadataAsTheLastTieBreak) {
  // A pre-release stays below its release whatever its metadata, and no metadata ranks below any
  // metadata. Numeric identifiers sit below alphanumeric ones and compare by value, so 2 comes
  // before 10. "010.a" follows "10" because its first identifier ties by value and it has one more
  // identifier.
  const char* ascending[] = {"1.0.0-rc.1+9", "1.0.0",     "1.0.0+0",     "1.0.0+1",
                             "1.0.0+2",      "1.0.0+10",  "1.0.0+010.a", "1.0.0+a",
                             "1.0.0+a.1",    "1.0.0+a.b", "1.0.0+b",     "1.0.1"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const Semver low = *parse_semver(ascending[i]);
    const Semver high = *parse_semver(ascending[i + 1]);
    EXPECT_TRUE(rank_semver(low, high) < 0) << ascending[i] << " < " << ascending[i + 1];
    // Both directions are checked, so a ranking that answered the same sign either way would fail.
    EXPECT_TRUE(rank_semver(high, low) > 0) << ascending[i + 1] << " > " << ascending[i];
  }
  // Numeric identifiers compare by value, leading zeros included.
  for (const auto& [a, b] : {std::pair{"1.0.0+7", "1.0.0+007"}, std::pair{"1.0.0+0", "1.0.0+000"},
                             std::pair{"1.0.0+a.1", "1.0.0+a.1"}}) {
    EXPECT_TRUE(rank_semver(*parse_semver(a), *parse_semver(b)) == 0) << a << " = " << b;
  }
}

}  // namespace
}  // namespace rovendal
