/*
 * Tests validate_release_manifest and the location and filename helpers it relies on. Each Case
 * starts from valid_manifest, applies its change and validates against its requested version. It
 * then expects either success or exactly the message of the first rule that fails, and it also
 * checks that validation left the manifest unchanged. The cases test each limit from both sides:
 * version matching, branch length and characters, dependencies, download URL, build ID, feature
 * count and names, file count and names, install locations, checksums, per-file and total size,
 * and duplicate destinations. Separate tables cover resolve_fixed_install_location,
 * is_game_relative_location and validate_manifest_filename.
 */
#include "releases/manifest_validation.h"

#include <functional>

#include <gtest/gtest.h>

#include "releases/install_location_rules.h"

namespace rovendal {
namespace {

// The store base passed to validation. The baseline download URL is this base followed by
// "/b123/windows/", matching build_id "b123"; changing b123 to b1 in DownloadUrlElsewhere makes
// the URL fail.
constexpr std::string_view kStore = "https://files.example";
// 64 hex digits is the length of a SHA-256 digest; the Checksum63 and Checksum65 cases fail on
// either side of it.
const std::string kChecksum(64, 'a');

// The baseline passes every rule. It holds the plugin DLL at a fixed location, a second file at a
// game-relative location, and two features, and each case changes only what it tests.
ManifestResponse valid_manifest() {
  ManifestResponse manifest;
  manifest.version = "1.4.0";
  manifest.branch = "production";
  manifest.build_id = "b123";
  manifest.platforms.windows.download_url = "https://files.example/b123/windows/";
  // Fields go in the order name, checksum, size and install location, the same order file() uses.
  manifest.platforms.windows.files = {
      {"Rovendal.dll", kChecksum, 10, "C:\\Rovendal\\bin"},
      {"input.dll", kChecksum, 10, "%game_install_location%\\bin\\win_x64"},
  };
  manifest.platforms.windows.features = {"overlay", "discord_rpc"};
  return manifest;
}

struct Case {
  std::string name;
  std::function<void(ManifestResponse&)> change;
  std::string message;  // empty: passes
  // Matches the baseline version. Cases that test version handling override it as their fourth
  // field.
  std::string requested = "1.4.0";
};

// Defaults of size 10 and a valid checksum let a case state only the name and location it cares
// about.
ManifestFile file(std::string name, std::string location, std::uint64_t size = 10,
                  std::string checksum = kChecksum) {
  return {std::move(name), std::move(checksum), size, std::move(location)};
}

void add(ManifestResponse& m, ManifestFile f) {
  m.platforms.windows.files.push_back(std::move(f));
}

// Gives `count` distinct names, "f0" to "f{count-1}", each of them a valid feature name.
std::vector<std::string> ids(std::size_t count) {
  std::vector<std::string> list;
  for (std::size_t i = 0; i < count; ++i)
    list.push_back("f" + std::to_string(i));
  return list;
}

// gtest prints a parameter through this, so failures show only the case name and not the raw bytes
// of the std::function.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class ValidateReleaseManifestTest : public ::testing::TestWithParam<Case> {};

TEST_P(ValidateReleaseManifestTest, FirstFailingRuleGivesItsMessage) {
  ManifestResponse manifest = valid_manifest();
  GetParam().change(manifest);
  // The copy is taken after the change but before validation, so the last check proves that
  // validation does not modify its input.
  const ManifestResponse before = manifest;
  Result<void> result = validate_release_manifest(kStore, manifest, GetParam().requested);
  if (GetParam().message.empty()) {
    // gtest only evaluates the streamed message when the check fails, so error() is never called
    // on a successful result.
    EXPECT_TRUE(result.ok()) << result.error().text();
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text(), GetParam().message);
  }
  EXPECT_EQ(manifest, before);
}

const auto nothing = [](ManifestResponse&) {};
const std::string kPluginMessage =
    "Rovendal.dll must use a fixed location under C:\\Rovendal (normally C:\\Rovendal\\bin), not "
    "\"%game_install_location%\"; Rovendal Manager registers the DLL with the game";

// The pairs show each rule. A requested " 1.4.0 " passes, but a stated " 1.4.0 " fails, so only
// the requested version is trimmed. "1.4.0-RC" against "1.4.0-rc" fails, so case matters. A branch
// of 64 characters passes and one of 65 fails. The last lambda names each instance after its Case.
INSTANTIATE_TEST_SUITE_P(
    Rules, ValidateReleaseManifestTest,
    ::testing::Values(
        Case{"Valid", nothing, ""},
        Case{"RequestedVersionIsTrimmed", nothing, "", " 1.4.0 "},
        Case{"StatedVersionIsNot", [](auto& m) { m.version = " 1.4.0 "; },
             "Manifest version  1.4.0  does not match requested version 1.4.0", " 1.4.0 "},
        Case{"VersionCaseCounts", [](auto& m) { m.version = "1.4.0-RC"; },
             "Manifest version 1.4.0-RC does not match requested version 1.4.0-rc", "1.4.0-rc"},
        Case{"RequestedVersionInvalid", nothing, "Invalid release version", "1.4.0_1"},
        Case{"StatedVersionInvalid", [](auto& m) { m.version = "1.4"; },
             "unexpected end of input after minor version number"},
        Case{"Branch64", [](auto& m) { m.branch = std::string(64, 'b'); }, ""},
        Case{"Branch65", [](auto& m) { m.branch = std::string(65, 'b'); },
             "Manifest contains an invalid release branch"},
        Case{"BranchWithPoint", [](auto& m) { m.branch = "a.b"; },
             "Manifest contains an invalid release branch"},
        Case{"Dependency", [](auto& m) { m.dependencies = {""}; },
             "This release requires dependencies that Rovendal Manager cannot safely install"},
        Case{"DownloadUrlElsewhere",
             [](auto& m) { m.platforms.windows.download_url = "https://files.example/b1/windows/"; },
             "Manifest download URL is not the trusted Rovendal release location"},
        Case{"EmptyBuildIdPresent", [](auto& m) { m.build_id = ""; }, "Invalid release build ID"},
        Case{"SixteenFeatures", [](auto& m) { m.platforms.windows.features = ids(16); }, ""},
        Case{"SeventeenFeaturesOneMalformed",
             [](auto& m) {
               // Seventeen features, the extra one also malformed. The expected message is the
               // count error, so the count is checked before the names.
               m.platforms.windows.features = ids(16);
               m.platforms.windows.features.push_back("Bad");
             },
             "Manifest declares too many tracker features"},
        Case{"FeatureTwice", [](auto& m) { m.platforms.windows.features = {"overlay", "overlay"}; },
             "Manifest declares a tracker feature more than once"},
        Case{"FeatureCapital", [](auto& m) { m.platforms.windows.features = {"Overlay"}; },
             "Manifest declares an invalid tracker feature name"},
        Case{"FeatureEmpty", [](auto& m) { m.platforms.windows.features = {""}; },
             "Manifest declares an invalid tracker feature name"},
        Case{"FeatureTooLong", [](auto& m) { m.platforms.windows.features = {std::string(33, 'a')}; },
             "Manifest declares an invalid tracker feature name"},
        Case{"NoFiles", [](auto& m) { m.platforms.windows.files.clear(); },
             "Manifest contains an invalid number of files"},
        Case{"HundredFiles",
             [](auto& m) {
               // The baseline's two files plus 98 added make 100, which is accepted; the next case
               // stops at 101, which is rejected.
               for (int i = 0; m.platforms.windows.files.size() < 100; ++i) {
                 add(m, file("f" + std::to_string(i), "C:\\Rovendal"));
               }
             },
             ""},
        Case{"HundredAndOneFiles",
             [](auto& m) {
               for (int i = 0; m.platforms.windows.files.size() < 101; ++i) {
                 add(m, file("f" + std::to_string(i), "C:\\Rovendal"));
               }
             },
             "Manifest contains an invalid number of files"},
        Case{"FileNameWithBackslash", [](auto& m) { add(m, file("a\\b", "C:\\Rovendal")); },
             "Invalid Windows path component: a\\b"},
        Case{"UpperCasePluginAtForwardSlashLocation",
             [](auto& m) { m.platforms.windows.files[0] = file("ROVENDAL.DLL", "C:/Rovendal/bin"); },
             ""},
        Case{"PluginAtGameLocation",
             [](auto& m) { m.platforms.windows.files[0].install_location = "%game_install_location%"; },
             kPluginMessage},
        Case{"NoPluginAtAll",
             [](auto& m) { m.platforms.windows.files[0].filename = "other.dll"; },
             "Manifest does not contain a fixed Rovendal.dll payload"},
        Case{"GameRelativeAnyCase",
             [](auto& m) { add(m, file("x.dll", "%Game_Install_Location%/BIN/win_x64")); }, ""},
        Case{"PlaceholderWithTrailingBackslash",
             [](auto& m) { add(m, file("x.dll", "%game_install_location%\\")); },
             "Invalid install location \"%game_install_location%\\\\\" for x.dll: Unsupported "
             "game-relative install location"},
        Case{"PlaceholderWithBinOnly",
             [](auto& m) { add(m, file("x.dll", "%game_install_location%\\bin")); },
             "Invalid install location \"%game_install_location%\\\\bin\" for x.dll: Unsupported "
             "game-relative install location"},
        Case{"PlaceholderUnderTrackerFolder",
             [](auto& m) { add(m, file("x.dll", "C:\\Rovendal\\%game_install_location%")); },
             "Invalid install location \"C:\\\\Rovendal\\\\%game_install_location%\" for x.dll: "
             "Unsupported game-relative install location"},
        Case{"LocationOutside", [](auto& m) { add(m, file("x.dll", "D:\\Rovendal\\bin")); },
             "Invalid install location \"D:\\\\Rovendal\\\\bin\" for x.dll: Manifest install "
             "location is outside the Rovendal directory"},
        Case{"LocationUnsafe", [](auto& m) { add(m, file("x.dll", "C:\\Rovendal\\..\\x")); },
             "Invalid install location \"C:\\\\Rovendal\\\\..\\\\x\" for x.dll: Manifest install "
             "location contains an unsafe path"},
        Case{"LocationQuotedWithControlAndCombiningMark",
             [](auto& m) { add(m, file("x.dll", "C:\\Rovendal\\a\tb\"e\u0301\x7f")); },
             "Invalid install location \"C:\\\\Rovendal\\\\a\\tb\\\"e\\u{301}\\u{7f}\" for x.dll: "
             "Invalid Windows path component: a\tb\"e\u0301\x7f"},
        Case{"ChecksumUpperCase",
             [](auto& m) { m.platforms.windows.files[1].checksum = std::string(64, 'F'); }, ""},
        Case{"Checksum63", [](auto& m) { m.platforms.windows.files[1].checksum = std::string(63, 'a'); },
             "Invalid SHA-256 checksum for input.dll"},
        Case{"Checksum65", [](auto& m) { m.platforms.windows.files[1].checksum = std::string(65, 'a'); },
             "Invalid SHA-256 checksum for input.dll"},
        Case{"ChecksumWithG",
             [](auto& m) { m.platforms.windows.files[1].checksum = std::string(63, 'a') + "g"; },
             "Invalid SHA-256 checksum for input.dll"},
        Case{"SizeZero", [](auto& m) { m.platforms.windows.files[1].size = 0; },
             "Invalid file size for input.dll"},
        Case{"SizeOneGiB", [](auto& m) { m.platforms.windows.files[1].size = 1'073'741'824; }, ""},
        Case{"SizeAboveOneGiB", [](auto& m) { m.platforms.windows.files[1].size = 1'073'741'825; },
             "Invalid file size for input.dll"},
        Case{"TotalExactlyTwoGiB",
             [](auto& m) {
               // Two files of 1 GiB each total exactly 2 GiB, i.e. 2,147,483,648 bytes, which is
               // accepted. Each file's own limit is 1 GiB inclusive, as SizeOneGiB and
               // SizeAboveOneGiB show.
               m.platforms.windows.files[0].size = 1'073'741'824;
               m.platforms.windows.files[1].size = 1'073'741'824;
             },
             ""},
        Case{"TotalOneByteMore",
             [](auto& m) {
               m.platforms.windows.files[0].size = 1'073'741'824;
               m.platforms.windows.files[1].size = 1'073'741'824;
               // One more byte pushes the total one past 2 GiB, even though every single file is
               // within its own limit.
               add(m, file("x.dll", "C:\\Rovendal", 1));
             },
             "Release is larger than the Rovendal Manager safety limit"},
        Case{"DuplicateDestinationIgnoringCaseAndSlashes",
             [](auto& m) {
               add(m, file("a.dll", "C:\\Rovendal\\bin"));
               // The names and folders differ only in letter case and slash direction, so both
               // resolve to the same file.
               add(m, file("A.DLL", "c:/rovendal/bin"));
             },
             "Manifest contains a duplicate destination"},
        // Each pair below lands on one file, so the second would overwrite the first.
        Case{"DuplicateDestinationWithTrailingSeparator",
             [](auto& m) {
               add(m, file("a.dll", "C:\\Rovendal\\bin"));
               // A trailing separator does not make a different folder.
               add(m, file("a.dll", "C:\\Rovendal\\bin\\"));
             },
             "Manifest contains a duplicate destination"},
        Case{"DuplicateDestinationThroughDotAndDoubledSeparator",
             [](auto& m) {
               add(m, file("a.dll", "C:\\Rovendal\\bin\\x"));
               // Per the resolve table below, "bin\\.\\\\x" resolves to "bin\\x", because a "." or
               // an empty component under bin is dropped.
               add(m, file("a.dll", "C:\\Rovendal\\bin\\.\\\\x"));
             },
             "Manifest contains a duplicate destination"},
        Case{"DuplicateDestinationAtTheTrackerFolder",
             [](auto& m) {
               add(m, file("x.dll", "C:\\Rovendal"));
               // "c:/ROVENDAL/" resolves to the root folder itself, the same place as the first
               // entry.
               add(m, file("X.dll", "c:/ROVENDAL/"));
             },
             "Manifest contains a duplicate destination"},
        Case{"DuplicateDestinationIgnoringNonAsciiCase",
             [](auto& m) {
               // The names and folders differ only in the case of a two-byte UTF-8 letter, so case
               // folding must reach beyond ASCII.
               add(m, file("\xC3\xA4.dll", "C:\\Rovendal\\\xC3\x9C" "ber"));  // ä.dll in Über
               add(m, file("\xC3\x84.dll", "C:\\Rovendal\\\xC3\xBC" "ber"));  // Ä.dll in über
             },
             "Manifest contains a duplicate destination"},
        Case{"DuplicateDestinationInTheGamePluginFolder",
             [](auto& m) {
               // The bare placeholder and the placeholder followed by "/bin/win_x64" in any case
               // name the same folder, so b.dll and B.dll collide.
               add(m, file("b.dll", "%game_install_location%"));
               add(m, file("B.dll", "%Game_Install_Location%/BIN/win_x64"));
             },
             "Manifest contains a duplicate destination"},
        Case{"SameNameInDifferentFoldersIsNotADuplicate",
             [](auto& m) {
               // One name in four different folders gives four different destinations.
               add(m, file("a.dll", "C:\\Rovendal\\bin"));
               add(m, file("a.dll", "C:\\Rovendal\\bin\\x"));
               add(m, file("a.dll", "C:\\Rovendal"));
               add(m, file("a.dll", "%game_install_location%"));
             },
             ""}),
    [](const auto& info) { return info.param.name; });

// An outcome starting with "!" is the expected error text; any other outcome is the resolved path.
// The root's case is fixed to its canonical form, deeper names such as "Bin" keep theirs, and
// trailing separators are dropped. A "." or doubled separator is dropped under bin but refused
// directly under the root.
TEST(ResolveFixedInstallLocationTest, Table) {
  struct Row {
    std::string location;
    std::string outcome;
  };
  // "C:\\Rovendalx" counts as outside, so matching the root's text is not enough without a
  // separator after it. Empty and drive-less rooted locations are outside too.
  const std::string outside = "!Manifest install location is outside the Rovendal directory";
  const std::string unsafe = "!Manifest install location contains an unsafe path";
  const Row rows[] = {
      {"C:\\Rovendal", "C:\\Rovendal"},
      {"c:/rovendal/", "C:\\Rovendal"},
      {"C:\\ROVENDAL\\Bin", "C:\\Rovendal\\Bin"},
      {"c:/rovendal/bin/", "C:\\Rovendal\\bin"},
      {"C:\\Rovendal\\bin\\.\\x", "C:\\Rovendal\\bin\\x"},
      {"C:\\Rovendal\\bin\\\\x", "C:\\Rovendal\\bin\\x"},
      {"C:\\Rovendal\\.\\x", unsafe},
      {"C:\\Rovendal\\\\x", unsafe},
      {"C:\\Rovendal\\bin\\..", unsafe},
      {"C:\\Rovendal\\D:x", unsafe},
      {"C:\\Rovendalx", outside},
      {"D:\\Rovendal\\bin", outside},
      {"\\Rovendal", outside},
      {"", outside},
      {"C:\\Rovendal\\bin.", "!Invalid Windows path component: bin."},
      {"C:\\Rovendal\\NUL", "!Reserved Windows path component: NUL"},
  };
  for (const Row& row : rows) {
    Result<std::string> resolved = resolve_fixed_install_location(row.location);
    // Folds both outcomes into one string, so each row needs a single comparison.
    EXPECT_EQ(resolved.ok() ? *resolved : "!" + resolved.error().text(), row.outcome)
        << row.location;
  }
}

// Only the bare placeholder or the placeholder followed by bin and win_x64 is accepted, in any
// case. A trailing separator, a leading space or a stop at bin is rejected.
TEST(IsGameRelativeLocationTest, OnlyTheTwoForms) {
  EXPECT_TRUE(is_game_relative_location("%game_install_location%"));
  EXPECT_TRUE(is_game_relative_location("%GAME_INSTALL_LOCATION%/bin/WIN_X64"));
  for (const char* not_relative :
       {"", "%game_install_location%\\", " %game_install_location%", "%game_install_location%\\bin",
        "%game_install_location%\\bin\\win_x64\\", "C:\\Rovendal"}) {
    EXPECT_FALSE(is_game_relative_location(not_relative)) << not_relative;
  }
}

// A name must be exactly one path component. A leading dot is allowed, but a drive-like "C:x", an
// empty name and a name with "/" are each rejected.
TEST(ValidateManifestFilenameTest, OneValidComponent) {
  EXPECT_TRUE(validate_manifest_filename("Rovendal.dll").ok());
  EXPECT_TRUE(validate_manifest_filename(".hidden").ok());
  EXPECT_EQ(validate_manifest_filename("C:x").error().text(),
            "Invalid Windows path component: C:x");
  EXPECT_EQ(validate_manifest_filename("").error().text(), "Invalid Windows path component: ");
  EXPECT_EQ(validate_manifest_filename("a/b").error().text(),
            "Invalid Windows path component: a/b");
}

}  // namespace
}  // namespace rovendal
