/*
 * Tests verify_download. It first checks the received size against the expected size, then
 * compares the hex digest with the expected checksum, ignoring letter case.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/verify_download.h"

namespace rovendal {
namespace {

TEST(VerifyDownloadTest, ChecksSizeFirstThenDigestIgnoringCase) {
  const std::string checksum = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  std::string upper = checksum;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::uint64_t received;
    std::string digest;
    const char* expected;  // nullptr: accepted
  };
  // The fifth row has both a wrong size and a wrong digest and expects the size message, which
  // shows the size is checked first. A digest one character short is a mismatch, not a prefix
  // match.
  const Case cases[] = {
      {4, checksum, nullptr},
      {4, upper, nullptr},
      {4, checksum.substr(0, 63), "Checksum mismatch for Rovendal.dll"},
      {4, std::string(64, '0'), "Checksum mismatch for Rovendal.dll"},
      {5, std::string(64, '0'),
       "Downloaded size mismatch for Rovendal.dll: expected 4, received 5"},
      {3, checksum, "Downloaded size mismatch for Rovendal.dll: expected 4, received 3"},
  };
  for (const Case& c : cases) {
    const Result<void> outcome = verify_download("Rovendal.dll", 4, checksum, c.received, c.digest);
    if (c.expected == nullptr) {
      EXPECT_TRUE(outcome.ok()) << c.digest;
    } else {
      ASSERT_FALSE(outcome.ok()) << c.digest;
      EXPECT_EQ(outcome.error().text(), c.expected);
    }
  }
}

}  // namespace
}  // namespace rovendal
