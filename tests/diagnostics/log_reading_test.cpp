// Logs read as the package reads them: their encoding and the window at their end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/collection/log_reading.h"
#include "diagnostics/collection/log_text.h"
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

// limit is the most bytes read from the file's end; text and truncated are the expected tail and
// whether bytes were left out.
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
  // For the UTF-8 tail, the 34-byte log with limit 25 starts at byte 9, inside the first line;
  // text up to the first newline is dropped, leaving "second\nthird\n". In the next case the
  // 19-byte log with limit 13 starts exactly at "second", and that line is dropped too. The
  // UTF-16LE mark case has 56 bytes, so limit 13 starts at odd byte 43, inside a unit; the mark at
  // the file's start still sets the encoding.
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
    // Each case gets a fresh machine, so a file from one case never reaches the next.
    DiagnosticMachine m;
    m.file(kLog, c.bytes);
    Result<TextTail> tail = read_log_tail(m.files(), platform::WinPath(kLog), c.limit);
    ASSERT_TRUE(tail.ok()) << c.what;
    EXPECT_EQ(tail->text, c.text) << c.what;
    EXPECT_EQ(tail->truncated, c.truncated) << c.what;
  }
}

// A link to a real file is refused just like a missing one; the missing file's error text is "open
// " followed by the path.
TEST(LogReading, ALinkOrAMissingFileIsAnError) {
  DiagnosticMachine m;
  m.file("C:\\Logs\\real.log", "text\n");
  m.link("C:\\Logs\\real.log", kLog);
  EXPECT_FALSE(read_log_tail(m.files(), platform::WinPath(kLog)).ok());
  const auto missing = read_log_tail(m.files(), platform::WinPath("C:\\Logs\\missing.log"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "open C:\\Logs\\missing.log");
}

// A long log is decoded a piece at a time: cut anywhere, inside a character, a surrogate pair, a
// byte-order mark or a CR LF that ends a tail's first line, the pieces give the text of the whole.
TEST(LogReading, PiecesCutAnywhereDecodeAsTheWhole) {
  struct Input {
    const char* what;
    std::string bytes;
    LogEncoding encoding;
  };
  // The inputs cover multibyte UTF-8, invalid UTF-8, a CR followed by CR LF, UTF-16 pairs, lone
  // surrogates, and a trailing half unit.
  const std::vector<Input> inputs = {
      {"UTF-8 with a mark and characters of every length",
       "\xEF\xBB\xBF"
       "a\u00E9\u4E2D\U0001F69A\r\nnext\n",
       LogEncoding::utf8},
      {"bytes that are not UTF-8",
       "\xE2\x82\n\xF0\x9F\x98\xFF\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80x\xE0\x80\r\n\x80\x80\x80\x80"
       "z",
       LogEncoding::utf8},
      {"a first line ended by CR, then LF on the next line", "abc\r\r\nz\r\n", LogEncoding::utf8},
      {"UTF-16LE with a mark and pairs",
       "\xFF\xFE" + utf16(u"a\U0001F69A\r\nb\xD800\xDC00\xD800", true),
       LogEncoding::utf16_little_endian},
      {"UTF-16BE with lone surrogates and half a unit",
       utf16(u"\xDC00x\xD83D\r\n\xD83D\xDE9A\n", false) + "\x41", LogEncoding::utf16_big_endian},
  };
  for (const Input& input : inputs) {
    // The same offset goes to log_text and to every decoder, so the whole text and the text
    // decoded in pieces are built from the same start.
    for (std::uint64_t offset : {0u, 1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(input.what) + ", offset " + std::to_string(offset));
      const std::string expected = log_text(input.bytes, offset, input.encoding);
      const std::string_view bytes(input.bytes);
      // Every cut from 0 to the full size is tried, so one of the two pieces may be empty.
      for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        LogTextDecoder decoder(offset, input.encoding);
        std::string text;
        decoder.add(bytes.substr(0, cut), text);
        decoder.add(bytes.substr(cut), text);
        decoder.finish(text);
        ASSERT_EQ(text, expected) << "cut at " << cut;
      }
      // Feeding one byte at a time splits every multibyte sequence, mark and line end at each
      // position.
      LogTextDecoder decoder(offset, input.encoding);
      std::string text;
      for (char byte : bytes)
        decoder.add(std::string_view(&byte, 1), text);
      decoder.finish(text);
      EXPECT_EQ(text, expected) << "one byte at a time";
    }
  }
}

// A tail is read into room for the most its bytes can decode to, so that the text is never moved
// (and held twice) while it grows: the densest inputs of each encoding stay within that room.
TEST(LogReading, NoTextOutgrowsTheRoomMadeForIt) {
  const struct {
    const char* what;
    std::string bytes;
    LogEncoding encoding;
  } cases[] = {
      {"bytes that are all invalid UTF-8", std::string(999, '\xFF'), LogEncoding::utf8},
      {"a character cut at the end", "a\xE4\xB8", LogEncoding::utf8},
      {"UTF-16 characters of three bytes", utf16(u"\u4E2D\u4E2D\u4E2D\uFFFF", true),
       LogEncoding::utf16_little_endian},
      {"lone surrogates and half a unit", utf16(u"\xD800\xDC00\xDC00\xD800", false) + "\x41",
       LogEncoding::utf16_big_endian},
  };
  for (const auto& c : cases) {
    // For example, each UTF-16 unit from U+0800 to U+FFFF is two bytes in but three UTF-8 bytes
    // out, so the 8 input bytes of that case decode to 12.
    EXPECT_LE(log_text(c.bytes, 0, c.encoding).size(),
              most_log_text_bytes(c.bytes.size(), c.encoding))
        << c.what;
  }
}

}  // namespace
}  // namespace rovendal::diagnostics
