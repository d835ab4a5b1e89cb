#include "tracker/text_tail.h"

#include <gtest/gtest.h>

#include "tracker_machine.h"

namespace rovendal::tracker {
namespace {

using testing::TempMachine;
using testing::win;
using testing::write_file;

TEST(ReadTextTailTest, KeepsTheLastBytesAndSaysWhenItCut) {
  TempMachine temp;
  platform::Machine& machine = temp.machine();
  struct Case {
    std::string content;
    std::uint64_t limit;
    std::string text;
    bool truncated;
  };
  const Case cases[] = {
      {"0123456789", 10, "0123456789", false},
      {"0123456789", 9, "123456789", true},
      {"0123456789", 100, "0123456789", false},
      {"", 4, "", false},
      // A byte-order mark at the start of the tail goes.
      {"\xEF\xBB\xBFhello", 100, "hello", false},
      // A tail that starts inside "é" (C3 A9) begins with one replacement character.
      {"caf\xC3\xA9 ok", 4, "\xEF\xBF\xBD ok", true},
      // Bytes that are not UTF-8 are replaced.
      {"a\xFF"
       "b",
       10,
       "a\xEF\xBF\xBD"
       "b",
       false},
      // Longer than one read chunk: only the end is kept.
      {std::string(200000, 'x') + "END", 5, "xxEND", true},
  };
  for (const Case& c : cases) {
    write_file(machine, "C:\\Steam\\steamapps\\file.txt", c.content);
    Result<TextTail> tail =
        read_text_tail(machine.files(), win("C:\\Steam\\steamapps\\file.txt"), c.limit);
    ASSERT_TRUE(tail.ok()) << tail.error().full_text();
    EXPECT_EQ(tail->text, c.text) << c.content.substr(0, 20);
    EXPECT_EQ(tail->truncated, c.truncated) << c.content.substr(0, 20);
  }
}

TEST(ReadTextTailTest, AMissingFileFailsWithItsPathAndTheSystemCause) {
  TempMachine temp;
  Result<TextTail> tail =
      read_text_tail(temp.machine().files(), win("C:\\Steam\\nothing.vdf"), kSteamTextLimit);
  ASSERT_FALSE(tail.ok());
  EXPECT_EQ(tail.error().text(), "open C:\\Steam\\nothing.vdf");
  ASSERT_EQ(tail.error().causes().size(), 1u);
  EXPECT_TRUE(tail.error().has_kind(ErrorKind::not_found));
}

}  // namespace
}  // namespace rovendal::tracker
