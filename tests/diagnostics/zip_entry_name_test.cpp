/*
 * Checks sanitize_archive_name piece by piece against the expected replacements. Also checks that
 * check_archive_entry_name accepts whatever it produces, even from drive, UNC, absolute and
 * dot-dot inputs.
 */
#include <gtest/gtest.h>

#include "diagnostics/zip/zip_entry_name.h"

namespace rovendal::diagnostics {
namespace {

// The cases expect "_" for an empty piece, ".", "..", controls and C1 controls, and one "_" for
// each separator or reserved character. Other UTF-8, including a no-break space, passes unchanged.
TEST(SanitizeArchiveNameTest, ReplacesWhatIsUnsafeInOnePiece) {
  struct Case {
    std::string piece;
    std::string expected;
  };
  const Case cases[] = {
      {"a:b?.log", "a_b_.log"},
      {"", "_"},
      {".", "_"},
      {"..", "_"},
      {"...", "..."},
      {"a/b\\c", "a_b_c"},
      {"\"*<>|", "_____"},
      {std::string("nul\0byte", 8), "nul_byte"},
      {"tab\there\x1F", "tab_here_"},
      {"del\x7F", "del_"},
      {"c1\xC2\x80 and \xC2\x9F", "c1_ and _"},
      {"nbsp\xC2\xA0stays", "nbsp\xC2\xA0stays"},
      {"Euro Truck Simulator 2 (2).log", "Euro Truck Simulator 2 (2).log"},
      {"Čeština 日本語", "Čeština 日本語"},
      {"/", "_"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sanitize_archive_name(c.piece), c.expected) << c.piece;
}

TEST(SanitizeArchiveNameTest, SanitizedPiecesAlwaysFormAnAcceptedName) {
  for (const char* piece : {"", ".", "..", "C:", "\\\\server", "/etc", "a/../..", "x:y"})
    EXPECT_TRUE(check_archive_entry_name(sanitize_archive_name(piece)).ok()) << piece;
}

}  // namespace
}  // namespace rovendal::diagnostics
