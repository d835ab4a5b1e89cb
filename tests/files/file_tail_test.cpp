/*
 * Tests read_text_tail, which returns up to the last limit bytes of a file as text and says
 * whether anything before them was cut. The cases pin down UTF-8 handling at the cut and at a
 * leading byte-order mark. They also check that only the tail's bytes are requested from a file
 * with a large head. Further cases cover what comes back when the file changes size between
 * opening and reading, and the error for a missing file.
 */
#include "files/file_tail.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "files/hooked_file_system.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using test_support::TempMachine;

platform::WinPath win(std::string_view text) {
  return platform::WinPath(std::string(text));
}

TEST(ReadTextTailTest, KeepsTheLastBytesAndSaysWhenItCut) {
  TempMachine temp;
  platform::Machine& machine = temp.machine();
  struct Case {
    std::string content;
    std::uint64_t limit;
    std::string text;
    bool truncated;
  };
  // Example: "0123456789" with limit 9 keeps the last nine bytes, "123456789", and is truncated;
  // with limit 10 or more nothing is cut.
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
    temp.write("C:\\Steam\\steamapps\\file.txt", c.content);
    Result<TextTail> tail =
        read_text_tail(machine.files(), win("C:\\Steam\\steamapps\\file.txt"), c.limit);
    ASSERT_TRUE(tail.ok()) << tail.error().full_text();
    // Only the first 20 content bytes go into a failure message, since one content is over 200000
    // bytes long.
    EXPECT_EQ(tail->text, c.text) << c.content.substr(0, 20);
    EXPECT_EQ(tail->truncated, c.truncated) << c.content.substr(0, 20);
  }
}

TEST(ReadTextTailTest, ALongFilesHeadIsNeverRead) {
  TempMachine temp;
  platform::Machine& machine = temp.machine();
  const std::uint64_t kLogLimit = 64 * 1024 * 1024;
  struct Case {
    const char* name;
    std::uint64_t head;  // bytes before the tail, left as a hole in the file
    std::string tail;    // written at the end
    std::uint64_t limit;
    std::string text;  // the end of the answer
    std::uint64_t text_size;
    bool truncated;
  };
  // For the cut mark, the tail is 3 mark bytes plus "mark", 7 bytes in all. Limit 5 keeps BF and
  // "mark", and the lone BF becomes the 3-byte replacement character, so 7 bytes come back. With
  // limit 7 the whole mark is kept and dropped, leaving "mark".
  const Case cases[] = {
      {"one byte over", 1, "0123456789", 10, "0123456789", 10, true},
      {"short tail of a long file", 5 * 1024 * 1024, "xyzEND", 3, "END", 3, true},
      {"tail ends with the file", 300000, "\xEF\xBB\xBFmark", 7, "mark", 4, true},
      // A byte-order mark that is cut through is not one: its last byte is replaced.
      {"cut byte-order mark", 300000, "\xEF\xBB\xBFmark", 5, "\xEF\xBF\xBDmark", 7, true},
      {"log tail of a larger file", 3ull * 1024 * 1024 * 1024, "last line\n", kLogLimit,
       "last line\n", kLogLimit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    temp.write("C:\\Logs\\game.log", "");
    {
      std::ofstream out(temp.host("C:\\Logs\\game.log"), std::ios::binary);
      // Seeking past the end before writing leaves head bytes that read back as zeros.
      out.seekp(static_cast<std::streamoff>(c.head));
      out << c.tail;
    }
    rovendal::testing::HookedFileSystem files(machine.files());
    std::uint64_t asked = 0;
    // Sums the sizes of every read request, so the test can check that exactly limit bytes were
    // asked for and none of the head.
    files.on_read = [&](const platform::WinPath&, int, std::size_t size) { asked += size; };
    Result<TextTail> tail = read_text_tail(files, win("C:\\Logs\\game.log"), c.limit);
    ASSERT_TRUE(tail.ok()) << tail.error().full_text();
    EXPECT_EQ(tail->text.size(), c.text_size);
    EXPECT_TRUE(tail->text.ends_with(c.text));
    if (tail->text.size() > c.text.size()) {
      // Whatever comes before is the hole, read as zero bytes.
      EXPECT_EQ(tail->text.find_first_not_of('\0'), tail->text.size() - c.text.size());
    }
    EXPECT_EQ(tail->truncated, c.truncated);
    // For the 3 GiB case this means 64 MiB were requested, not the whole file.
    EXPECT_EQ(asked, c.limit);
  }
}

TEST(ReadTextTailTest, AFileThatChangesSizeWhileReadGivesWhatIsThere) {
  TempMachine temp;
  platform::Machine& machine = temp.machine();
  const std::string host = temp.host("C:\\Logs\\game.log");
  struct Case {
    const char* name;
    std::string content;
    std::uint64_t limit;
    std::function<void()> before_reading;
    std::string text;
    bool truncated;
  };
  // The expected texts show the tail's start fixed from the size seen at opening. "grows past the
  // tail" still reads offsets 6 to 10 of "abcdefghij" and gets "ghij", while after shrinking to 8
  // bytes only "gh" is there. "abc" under limit 4 is not cut, yet the read takes up to 4 bytes of
  // the grown file, "abcd".
  const Case cases[] = {
      {"grows past the tail", "abcdefghij", 4,
       [&] { std::ofstream(host, std::ios::app | std::ios::binary) << "XYZ"; }, "ghij", true},
      {"grows from within the limit", "abc", 4,
       [&] { std::ofstream(host, std::ios::app | std::ios::binary) << "defgh"; }, "abcd", false},
      {"shrinks into the tail", "abcdefghij", 4, [&] { std::filesystem::resize_file(host, 8); },
       "gh", true},
      {"shrinks before the tail", "abcdefghij", 4, [&] { std::filesystem::resize_file(host, 3); },
       "", true},
      {"is emptied", "abcdefghij", 4, [&] { std::filesystem::resize_file(host, 0); }, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    temp.write("C:\\Logs\\game.log", c.content);
    rovendal::testing::HookedFileSystem files(machine.files());
    // reads_before is 0 only at the first read, so each change runs once per case.
    files.on_read = [&](const platform::WinPath&, int reads_before, std::size_t) {
      if (reads_before == 0)
        c.before_reading();
    };
    Result<TextTail> tail = read_text_tail(files, win("C:\\Logs\\game.log"), c.limit);
    ASSERT_TRUE(tail.ok()) << tail.error().full_text();
    EXPECT_EQ(tail->text, c.text);
    EXPECT_EQ(tail->truncated, c.truncated);
  }
}

TEST(ReadTextTailTest, AMissingFileFailsWithItsPathAndTheSystemCause) {
  TempMachine temp;
  Result<TextTail> tail =
      read_text_tail(temp.machine().files(), win("C:\\Steam\\nothing.vdf"), 4 * 1024 * 1024);
  ASSERT_FALSE(tail.ok());
  // The error names the operation and the path; the system error is its single cause and carries
  // the not_found kind.
  EXPECT_EQ(tail.error().text(), "open C:\\Steam\\nothing.vdf");
  ASSERT_EQ(tail.error().causes().size(), 1u);
  EXPECT_TRUE(tail.error().has_kind(ErrorKind::not_found));
}

}  // namespace
}  // namespace rovendal
