/*
 * Table-driven tests for the Windows path helpers. They cover which names
 * validate_windows_path_component accepts or refuses, with the exact error text, and its length
 * limit counted in bytes. They also cover how path_compare_key folds case and separators, which
 * extended-length prefixes display_path strips, which quote marks escape_powershell_single_quoted
 * doubles, and the message not_unicode_error builds. Each table pairs an input with the exact
 * result it must produce, so a new case is one more row.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/path_rules.h"

namespace rovendal {
namespace {

TEST(ValidateWindowsPathComponentTest, AcceptsOrRefusesEachName) {
  struct Case {
    std::string component;
    const char* expected_error;  // nullptr: accepted
  };
  // Every expected error text is one of these prefixes followed by the component exactly as given.
  const std::string invalid = "Invalid Windows path component: ";
  const std::string reserved = "Reserved Windows path component: ";
  // Reserved names match case-insensitively on the stem before the first full stop, so com1.tar.gz
  // is refused but "con .txt" is not. Only the bare device names with digits 1 to 9 are reserved,
  // so CONSOLE, COM0 and COM10 pass. A name of 255 bytes passes and one of 256 bytes does not.
  const Case cases[] = {
      {".hidden", nullptr},
      {"CONSOLE", nullptr},
      {"COM10", nullptr},
      {"COM0", nullptr},
      {"LPT0", nullptr},
      {"con .txt", nullptr},  // the stem "con " is not a device name
      {"Rovendal", nullptr},
      {"caf\xC3\xA9", nullptr},
      {std::string(255, 'a'), nullptr},
      {"con", "Reserved"},
      {"Nul.txt", "Reserved"},
      {"com1.tar.gz", "Reserved"},
      {"lpt9", "Reserved"},
      {"AUX", "Reserved"},
      {"prn.", "Invalid"},  // the trailing full stop is checked first
      {"", "Invalid"},
      {"name.", "Invalid"},
      {"name ", "Invalid"},
      {std::string(256, 'a'), "Invalid"},
      {"a<b", "Invalid"},
      {"a\"b", "Invalid"},
      {"a*b", "Invalid"},
      {"a/b", "Invalid"},
      {"a:b", "Invalid"},
      {"a>b", "Invalid"},
      {"a?b", "Invalid"},
      {"a\\b", "Invalid"},
      {"a|b", "Invalid"},
      {"a\tb", "Invalid"},
      {std::string("a\0b", 3), "Invalid"},
      {"a\x7F"
       "b",
       "Invalid"},
      {"a\xC2\x85"
       "b",
       "Invalid"},  // U+0085, a C1 control
      {"a\xC2\xA0"
       "b",
       nullptr},               // U+00A0 is no control
      {"bad\xFF", "Invalid"},  // not valid Unicode
  };
  for (const Case& c : cases) {
    const Result<void> outcome = validate_windows_path_component(c.component);
    if (c.expected_error == nullptr) {
      // The streamed message is evaluated only when the expectation fails, so error() is read only
      // for a wrongly refused name.
      EXPECT_TRUE(outcome.ok()) << c.component << ": " << outcome.error().text();
      continue;
    }
    // An assertion rather than an expectation, so that error() is never read on an accepted
    // result.
    ASSERT_FALSE(outcome.ok()) << c.component;
    // expected_error is a tag, not text; it only picks which of the two prefixes to expect.
    const std::string prefix = std::string(c.expected_error) == "Reserved" ? reserved : invalid;
    // An ill-formed name is echoed lossily, so for bad\xFF the expected text carries a replacement
    // sequence in place of the raw byte.
    if (c.component != "bad\xFF")
      EXPECT_EQ(outcome.error().text(), prefix + c.component);
    else
      EXPECT_EQ(outcome.error().text(), prefix + "bad\xEF\xBF\xBD");
  }
}

// The limit is 255 bytes, not characters. 128 two-byte characters make 256 bytes and are refused;
// dropping one character leaves 254 bytes, which pass.
TEST(ValidateWindowsPathComponentTest, CountsBytesNotCharacters) {
  // 128 two-byte characters: 128 characters but 256 bytes.
  std::string wide;
  for (int i = 0; i < 128; ++i)
    wide += "\xC3\xA9";
  EXPECT_FALSE(validate_windows_path_component(wide).ok());
  EXPECT_TRUE(validate_windows_path_component(wide.substr(2)).ok());
}

// Keys are equal when paths differ only in ASCII letter case or in forward against back slashes. A
// trailing "." and a doubled separator are kept, so those paths get distinct keys.
TEST(PathCompareKeyTest, LowersOnlyAsciiAndUnifiesSeparators) {
  EXPECT_EQ(path_compare_key("C:/Rovendal/BIN"), path_compare_key("c:\\rovendal\\bin"));
  EXPECT_EQ(path_compare_key("C:/Rovendal/BIN"), "c:\\rovendal\\bin");
  EXPECT_NE(path_compare_key("C:\\Rovendal\\."), path_compare_key("C:\\Rovendal"));
  EXPECT_NE(path_compare_key("C:\\a\\\\b"), path_compare_key("C:\\a\\b"));
  EXPECT_EQ(path_compare_key("C:\\\xC3\x89T\xC3\x89"),
            "c:\\\xC3\x89t\xC3\x89");  // É keeps its case
  // An invalid byte is replaced in the key, as in the error texts.
  EXPECT_EQ(path_compare_key("C:\\x\xFF"), "c:\\x\xEF\xBF\xBD");
}

TEST(DisplayPathTest, DropsOnlyTheExtendedLengthPrefixes) {
  const std::pair<std::string, std::string> cases[] = {
      {"\\\\?\\C:\\Rovendal", "C:\\Rovendal"},
      {"\\\\?\\c:", "c:"},
      {"\\\\?\\UNC\\server\\share\\x", "\\\\server\\share\\x"},
      {"\\\\?\\UNC\\", "\\\\"},
      {"\\\\?\\unc\\server\\share", "\\\\?\\unc\\server\\share"},
      {"\\\\?\\Volume{0d8e1f3c-0000-0000-0000-100000000000}\\x",
       "\\\\?\\Volume{0d8e1f3c-0000-0000-0000-100000000000}\\x"},
      {"\\\\?\\C", "\\\\?\\C"},
      {"\\\\?\\1:\\x", "\\\\?\\1:\\x"},
      {"C:\\Rovendal", "C:\\Rovendal"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(display_path(input), expected) << input;
}

// The ASCII apostrophe and each multi-byte quote mark in the table are doubled, since PowerShell
// takes each as ending a single-quoted literal. Double quotes, backticks, dollar signs and U+201C
// pass unchanged, as they are literal inside single quotes.
TEST(EscapePowershellSingleQuotedTest, DoublesEveryQuoteThatEndsALiteral) {
  const std::pair<std::string, std::string> cases[] = {
      {"it's", "it''s"},
      {"''", "''''"},
      {"C:\\Users\\O\xE2\x80\x99"
       "Brien",
       "C:\\Users\\O\xE2\x80\x99\xE2\x80\x99"
       "Brien"},  // U+2019
      {"\xE2\x80\x98x\xE2\x80\x9A\xE2\x80\x9B",
       "\xE2\x80\x98\xE2\x80\x98x\xE2\x80\x9A\xE2\x80\x9A\xE2\x80\x9B\xE2\x80\x9B"},
      {"\"double\" `tick` $var \xE2\x80\x9C",
       "\"double\" `tick` $var \xE2\x80\x9C"},  // U+201C stays
      {"", ""},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(escape_powershell_single_quoted(input), expected) << input;
  }
}

// The message is the label, a fixed phrase, then the path with its invalid byte replaced.
TEST(NotUnicodeErrorTest, NamesTheLabelAndShowsThePathLossily) {
  EXPECT_EQ(not_unicode_error("Game log path", "C:\\log\xFF.txt").text(),
            "Game log path is not valid Unicode: C:\\log\xEF\xBF\xBD.txt");
}

}  // namespace
}  // namespace rovendal
