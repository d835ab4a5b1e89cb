/*
 * Checks the hex round trip, that decoding is case-insensitive and accepts empty input, and that
 * odd lengths and non-digits are refused.
 */
#include "base/hex.h"

#include <gtest/gtest.h>

namespace rovendal {
namespace {

TEST(HexTest, RoundTripsBytesAndRefusesMalformedText) {
  const std::string bytes("\x00\x7f\x80\xff", 4);
  EXPECT_EQ(to_hex(bytes), "007f80ff");
  EXPECT_EQ(from_hex("007F80ff"), bytes);
  EXPECT_EQ(from_hex(""), std::string());
  EXPECT_EQ(from_hex("abc"), std::nullopt);  // odd length
  EXPECT_EQ(from_hex("0g"), std::nullopt);   // not a digit
  EXPECT_EQ(hex_digit_value('F'), 15);
  EXPECT_EQ(hex_digit_value('/'), -1);
}

}  // namespace
}  // namespace rovendal
