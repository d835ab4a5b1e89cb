/*
 * Checks membership in the Unicode White_Space property, trimming of UTF-8 text at both ends, and
 * full lower-casing, each against fixed cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/unicode.h"

namespace rovendal {
namespace {

TEST(UnicodeWhiteSpaceTest, FollowsTheWhiteSpaceProperty) {
  for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680',
                     U'\u2000', U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    EXPECT_TRUE(is_unicode_white_space(c)) << static_cast<std::uint32_t>(c);
  }
  // U+200B, U+FEFF and U+180E are outside the White_Space property, and so is U+001C, a control
  // character.
  for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'\u180E', U'\0', U'\u001C'}) {
    EXPECT_FALSE(is_unicode_white_space(c)) << static_cast<std::uint32_t>(c);
  }
}

TEST(UnicodeWhiteSpaceTest, TrimsBothEndsOnly) {
  // An ill-formed byte or a lone lead byte ends the trim on its side and is kept, not replaced.
  const std::pair<std::string, std::string> cases[] = {
      {"  C:\\Rovendal \t\r\n", "C:\\Rovendal"},
      {"\xE3\x80\x80x y\xC2\xA0", "x y"},  // U+3000 and U+00A0
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // U+200B is no white space
      {" \xFF ", "\xFF"},                  // ill-formed bytes stop the trimming and stay
      {" \xC2", "\xC2"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(trim_unicode_white_space(input), expected) << input;
  }
}

TEST(UnicodeLowerCaseTest, AppliesFullLowerCasing) {
  // Unlike trimming, lower-casing replaces an ill-formed byte. The last Σ of ΣΑΣ is lowered to the
  // final form because of where it stands.
  const std::pair<std::string, std::string> cases[] = {
      {"ABC", "abc"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // ÉTÉ
      {"\xC4\xB0", "i\xCC\x87"},                   // İ becomes i + combining dot above
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"},  // ΣΑΣ, final sigma
      {"a\xFF", "a\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(to_lower_unicode(input), expected) << input;
}

}  // namespace
}  // namespace rovendal
