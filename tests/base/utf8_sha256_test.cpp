/*
 * Checks lossy UTF-8 decoding and validation against the same cases. It then tries the validator
 * on ASCII runs of many lengths and compares SHA-256 digests, both in one call and fed in pieces.
 */
#include <gtest/gtest.h>

#include "base/sha256.h"
#include "base/utf8.h"

namespace rovendal {
namespace {

TEST(Utf8Test, LossyDecodeReplacesEachMaximalIllFormedSubsequence) {
  struct Case {
    std::string input;
    std::string expected;
    bool valid;
  };
  // Each maximal ill-formed subsequence becomes one replacement. The overlong, surrogate and
  // out-of-range cases take one replacement per byte, while a well-begun sequence cut off at the
  // end takes just one.
  const Case cases[] = {
      {"plain", "plain", true},
      {"caf\xC3\xA9", "caf\xC3\xA9", true},
      {"\xF0\x9F\x9A\x9A", "\xF0\x9F\x9A\x9A", true},
      {"a\xFFz", "a\xEF\xBF\xBDz", false},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // surrogate
      {"\xE2\x82", "\xEF\xBF\xBD", false},                              // truncated at the end
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_lossy(c.input), c.expected) << c.input;
    EXPECT_EQ(is_valid_utf8(c.input), c.valid) << c.input;
  }
}

// Long ASCII runs are skipped in words: a bad byte must be seen at every offset inside them.
TEST(Utf8Test, FindsAnIllFormedByteAfterAnyLengthOfAscii) {
  // Offsets 0 through 19 put the byte at each position inside and past the first words of ASCII.
  // The third check ends the text in the middle of a sequence.
  for (std::size_t offset = 0; offset < 20; ++offset) {
    std::string text(offset, 'a');
    EXPECT_TRUE(is_valid_utf8(text + "\xC3\xA9" + std::string(9, 'b'))) << offset;
    EXPECT_FALSE(is_valid_utf8(text + "\xFF" + std::string(9, 'b'))) << offset;
    EXPECT_FALSE(is_valid_utf8(text + "\xE2\x82")) << offset;
  }
}

TEST(Sha256Test, KnownDigestsAndStreaming) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Sha256 streamed;
  streamed.update(std::string_view("a"));
  streamed.update(std::string_view("bc"));
  // Splitting the input across update calls must give the same digest as hashing it whole.
  EXPECT_EQ(streamed.hex_digest(), sha256_hex("abc"));
}

}  // namespace
}  // namespace rovendal
