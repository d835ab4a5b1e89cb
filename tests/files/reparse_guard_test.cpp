/*
 * Tests ensure_no_reparse_points, which walks a path from the drive downwards, reads the metadata
 * of each leading part and refuses the first reparse point it meets. A hooking file system records
 * the paths examined. That record shows the walk stopping at the first missing part and the path
 * being normalised on the way. The hook can also make a chosen metadata call fail.
 */
#include <gtest/gtest.h>

#include "files/hooked_file_system.h"
#include "files/reparse_guard.h"
#include "platform/host_reparse_points.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

class ReparseGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The install folder and a link target outside it exist before every test.
    temp.make_folder("C:\\ProgramData\\RovendalInstaller");
    temp.make_folder("C:\\Elsewhere\\Target");
  }
  test_support::TempMachine temp;
};

TEST_F(ReparseGuardTest, ExaminesEachLeadingPartUpToTheFirstMissingOne) {
  struct Case {
    const char* path;
    std::vector<std::string> examined;
  };
  // Both "C:" and "C:\" are examined. Forward slashes become backslashes, and doubled separators,
  // "." and a trailing separator are dropped. ".." is kept as a part and examined as written, not
  // resolved.
  const Case cases[] = {
      {"C:\\ProgramData\\RovendalInstaller\\update.lock",
       {"C:", "C:\\", "C:\\ProgramData", "C:\\ProgramData\\RovendalInstaller",
        "C:\\ProgramData\\RovendalInstaller\\update.lock"}},
      {"C:\\ProgramData\\Missing\\Deeper\\file",
       {"C:", "C:\\", "C:\\ProgramData", "C:\\ProgramData\\Missing"}},
      {"C:/ProgramData//./RovendalInstaller/",
       {"C:", "C:\\", "C:\\ProgramData", "C:\\ProgramData\\RovendalInstaller"}},
      {"C:\\ProgramData\\..\\Missing",
       {"C:", "C:\\", "C:\\ProgramData", "C:\\ProgramData\\..", "C:\\ProgramData\\..\\Missing"}},
  };
  for (const Case& c : cases) {
    testing::HookedFileSystem files(temp.files());
    const Result<void> outcome = ensure_no_reparse_points(files, WinPath(c.path));
    EXPECT_TRUE(outcome.ok()) << c.path << ": " << outcome.error().text();
    EXPECT_EQ(files.metadata_calls, c.examined) << c.path;
  }
}

// Junctions, file symbolic links and cloud placeholder tags are all refused. The error names the
// path only up to the reparse point, so a point deep in the path is reported at its own level.
TEST_F(ReparseGuardTest, RefusesAnyReparsePointNamingThePathUpToIt) {
  temp.link("C:\\Elsewhere\\Target", "C:\\ProgramData\\Junction", true);
  temp.write("C:\\Elsewhere\\file.txt", "x");
  temp.link("C:\\Elsewhere\\file.txt", "C:\\ProgramData\\RovendalInstaller\\update.lock", false);
  temp.make_folder("C:\\ProgramData\\Cloud\\Inside");
  ASSERT_TRUE(platform::plant_reparse_tag(temp.host("C:\\ProgramData\\Cloud"),
                                          platform::kReparseTagCloudPlaceholder)
                  .ok());
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\ProgramData\\Junction\\RovendalInstaller", "C:\\ProgramData\\Junction"},
      {"C:\\ProgramData\\Junction", "C:\\ProgramData\\Junction"},
      {"C:\\ProgramData\\RovendalInstaller\\update.lock",
       "C:\\ProgramData\\RovendalInstaller\\update.lock"},
      {"C:\\ProgramData\\Cloud\\Inside\\x", "C:\\ProgramData\\Cloud"},
  };
  for (const auto& [path, reparse_point] : cases) {
    const Result<void> outcome = ensure_no_reparse_points(temp.files(), WinPath(path));
    ASSERT_FALSE(outcome.ok()) << path;
    EXPECT_EQ(outcome.error().text(),
              std::string("Refusing to use a reparse point in an elevated install path: ") +
                  reparse_point);
  }
}

TEST_F(ReparseGuardTest, OtherFailuresAreReturned) {
  testing::HookedFileSystem files(temp.files());
  // Only the metadata call for C:\ProgramData fails. This shows that an error other than absence
  // stops the walk and is returned unchanged, rather than being taken as a missing part.
  files.on_metadata = [](const WinPath& path, bool) -> std::optional<Result<platform::Metadata>> {
    if (path.text() == "C:\\ProgramData")
      return Result<platform::Metadata>(Error::io(5, "Access is denied."));
    return std::nullopt;
  };
  const Result<void> outcome =
      ensure_no_reparse_points(files, WinPath("C:\\ProgramData\\RovendalInstaller"));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().text(), "Access is denied. (os error 5)");
}

}  // namespace
}  // namespace rovendal
