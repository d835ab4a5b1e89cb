#include "steam_files/steam_text.h"

#include <re2/re2.h>

#include <gtest/gtest.h>

namespace rovendal::steam_files {
namespace {

constexpr std::string_view kAppManifest = R"("AppState"
{
	"appid"		"227300"
	"Universe"		"1"
	"name"		"Euro Truck Simulator 2"
	"StateFlags"		"4"
	"installdir"		" Euro Truck Simulator 2 "
	"buildid"		"14938264"
	"InstalledDepots"
	{
		"227301"
		{
			"manifest"		"6157163930437406733"
		}
	}
}
)";

TEST(SteamTextTest, AppManifestEntriesAreCapturedAndTrimmed) {
  EXPECT_EQ(first_capture(kAppManifest, install_dir_pattern()), "Euro Truck Simulator 2");
  EXPECT_EQ(first_capture(kAppManifest, build_id_pattern()), "14938264");
  EXPECT_EQ(first_capture(kAppManifest, state_flags_pattern()), "4");
}

TEST(SteamTextTest, FirstCaptureCases) {
  struct Case {
    std::string_view text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"("installdir" "American Truck Simulator")", "American Truck Simulator"},
      // The first of two entries wins.
      {"\"installdir\"\t\"First\"\n\"installdir\"\t\"Second\"", "First"},
      // The key is case-sensitive in an app manifest.
      {R"("InstallDir"		"Euro")", std::nullopt},
      // No white space between key and value, or an empty value: no match.
      {R"("installdir""Euro")", std::nullopt},
      {R"("installdir"		"")", std::nullopt},
      // Any Unicode white space separates; a line break does too.
      {"\"installdir\"\u00A0\u2003\"Euro\"", "Euro"},
      {"\"installdir\"\n\t\"Euro\"", "Euro"},
      // A value of blanks only trims to the empty text, which is still a capture.
      {R"("installdir"	"   ")", ""},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_capture(c.text, install_dir_pattern()), c.expected) << c.text;
  }
}

TEST(SteamTextTest, LibraryFoldersAreReadAtAnyDepthWithSingleBackslashes) {
  constexpr std::string_view vdf = R"("libraryfolders"
{
	"0"
	{
		"path"		"C:\\Program Files (x86)\\Steam"
		"label"		""
		"apps"
		{
			"227300"		"17734219372"
		}
	}
	"1"
	{
		"PATH"		"D:\\SteamLibrary"
		"contentid"		"481620395"
	}
	"2"
	{
		"Path"		"E:\\Games\\\\\\Odd"
	}
	"3"
	{
		"path"		""
		"mounted"		{ "path"	"F:/Steam" }
	}
}
)";
  EXPECT_EQ(library_paths_in_vdf(vdf),
            (std::vector<std::string>{"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary",
                                      "E:\\Games\\\\\\Odd", "F:/Steam"}));
  EXPECT_TRUE(library_paths_in_vdf("no libraries here").empty());
}

TEST(SteamTextTest, DoubledBackslashesCollapseLeftToRightWithoutOverlap) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"C:\\\\Steam", "C:\\Steam"}, {"C:\\Steam", "C:\\Steam"},       {"a\\\\\\b", "a\\\\b"},
      {"a\\\\\\\\b", "a\\\\b"},     {"\\\\\\\\server", "\\\\server"}, {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collapse_doubled_backslashes(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace rovendal::steam_files
