// Logs read as the package reads them: their encoding and the window at their end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/collection/log_reading.h"
#include "diagnostics/diagnostic_machine.h"

namespace rovendal::diagnostics {
namespace {

using testing::DiagnosticMachine;

constexpr const char* kLog = "C:\\Logs\\game.log.txt";

std::string utf16(std::u16string_view text, bool little_endian) {
  std::string bytes;
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  }
  return bytes;
}

struct Case {
  const char* what;
  std::string bytes;
  std::uint64_t limit;
  std::string text;
  bool truncated;
};

TEST(LogReading, DecodesUtf16AndStartsATailAtALineBoundary) {
  const std::u16string lines = u"token=abc \u00E9 \u4E2D \U0001F69A\r\nline two\r\n";
  const std::string decoded = "token=abc \u00E9 \u4E2D \U0001F69A\r\nline two\r\n";
  const std::vector<Case> cases = {
      {"UTF-16LE with its mark", "\xFF\xFE" + utf16(lines, true), 1024, decoded, false},
      {"UTF-16BE with its mark", "\xFE\xFF" + utf16(lines, false), 1024, decoded, false},
      {"UTF-16LE by its NULs", utf16(lines, true), 1024, decoded, false},
      {"UTF-16BE by its NULs", utf16(lines, false), 1024, decoded, false},
      {"an unpaired surrogate",
       "\xFF\xFE" + utf16(u"a\xD800"
                          u"b\n",
                          true),
       1024, "a\uFFFDb\n", false},
      {"a UTF-16LE tail at an odd offset, its mark at the file's start",
       "\xFF\xFE" + utf16(u"password=hunter2\nrest\nlast\n", true), 13, "last\n", true},
      {"a UTF-16LE tail without a mark",
       utf16(u"first line password=hunter2\nsecond\nthird\n", true), 30, "second\nthird\n", true},
      {"UTF-8 with its mark", "\xEF\xBB\xBFplain\n", 1024, "plain\n", false},
      {"a UTF-8 tail drops the partial first line", "one password=hunter2\nsecond\nthird\n", 25,
       "second\nthird\n", true},
      {"a tail that starts at a line's start drops that line as well", "first\nsecond\nthird\n", 13,
       "third\n", true},
      {"a CR LF line end", "a password=x\r\nnext\r\n", 12, "next\r\n", true},
      {"a tail of one unfinished line is empty", "xx password=hunter2", 10, "", true},
      {"a tail inside a character", "ab\u00E9\u00E9\nz\n", 4, "z\n", true},
      {"NULs in both halves are no UTF-16", std::string("ab\0\0\0\0\0\0\0\0cd\n", 13), 1024,
       std::string("ab\0\0\0\0\0\0\0\0cd\n", 13), false},
      {"a lone NUL is no UTF-16", std::string("abc\0def\n", 8), 1024, std::string("abc\0def\n", 8),
       false},
  };
  for (const Case& c : cases) {
    DiagnosticMachine m;
    m.file(kLog, c.bytes);
    Result<TextTail> tail = read_log_tail(m.files(), platform::WinPath(kLog), c.limit);
    ASSERT_TRUE(tail.ok()) << c.what;
    EXPECT_EQ(tail->text, c.text) << c.what;
    EXPECT_EQ(tail->truncated, c.truncated) << c.what;
  }
}

TEST(LogReading, ALinkOrAMissingFileIsAnError) {
  DiagnosticMachine m;
  m.file("C:\\Logs\\real.log", "text\n");
  m.link("C:\\Logs\\real.log", kLog);
  EXPECT_FALSE(read_log_tail(m.files(), platform::WinPath(kLog)).ok());
  const auto missing = read_log_tail(m.files(), platform::WinPath("C:\\Logs\\missing.log"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "open C:\\Logs\\missing.log");
}

}  // namespace
}  // namespace rovendal::diagnostics
