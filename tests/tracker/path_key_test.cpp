#include "tracker/games/path_key.h"

#include <gtest/gtest.h>

namespace rovendal::tracker {
namespace {

TEST(NormalizePathKeyTest, SpellingsOfOneFolderShareAKey) {
  const std::string key = normalize_path_key("C:\\Program Files (x86)\\Steam");
  EXPECT_EQ(key, "c:\\program files (x86)\\steam");
  const char* spellings[] = {
      " \"C:/Program Files (x86)/STEAM/\" ",  "\\\\?\\C:\\Program Files (x86)\\Steam\\",
      "c:\\program files (x86)\\steam\\\\\\", "\t\u3000C:\\Program Files (x86)\\Steam\u00A0",
      "\"\"C:\\Program Files (x86)\\Steam\"",
  };
  for (const char* spelling : spellings) {
    EXPECT_EQ(normalize_path_key(spelling), key) << spelling;
  }
}

TEST(NormalizePathKeyTest, EdgeCases) {
  struct Case {
    std::string_view text;
    std::string_view key;
  };
  const Case cases[] = {
      // An extended-length UNC path keeps "unc\" and the server at its start.
      {"\\\\?\\UNC\\Server\\Share\\Steam", "unc\\server\\share\\steam"},
      // Fewer than four bytes never lose a prefix.
      {"\\\\?", "\\\\?"},
      // Full Unicode lower-casing, not only ASCII.
      {"D:\\SPIELE\\ÄÖÜ\\ΣΤΕΑΜ", "d:\\spiele\\äöü\\στεαμ"},
      // Quotes inside are kept; only surrounding ones go.
      {"\"C:\\a\"b\"", "c:\\a\"b"},
      // Nothing but separators and blanks leaves nothing.
      {"  \\\\//  ", ""},
      // Not valid UTF-8: the bad byte becomes U+FFFD.
      {"C:\\Games\\\xFF", "c:\\games\\\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_path_key(c.text), c.key) << c.text;
  }
}

}  // namespace
}  // namespace rovendal::tracker
