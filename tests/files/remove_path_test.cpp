/*
 * Tests remove_path on an emulated machine. A link is removed as a link and what it points to is
 * left untouched. Read-only files, cloud placeholder folders, whole folders and absent paths all
 * end up gone, each with success.
 */
#include <gtest/gtest.h>

#include "files/remove_path.h"
#include "platform/host_reparse_points.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

class RemovePathTest : public ::testing::Test {
 protected:
  // Two files in C:\Target, one of them nested, give each test a tree whose survival or removal
  // can be checked.
  void SetUp() override {
    temp.write("C:\\Target\\a.txt", "a");
    temp.write("C:\\Target\\sub\\b.txt", "b");
  }
  test_support::TempMachine temp;
};

TEST_F(RemovePathTest, RemovesLinksThemselvesAndNeverTheirTargets) {
  temp.make_folder("C:\\Game");
  temp.link("C:\\Target", "C:\\Game\\junction", true);
  temp.link("C:\\Target\\a.txt", "C:\\Game\\file-link", false);
  temp.write("C:\\Game\\tree\\c.txt", "c");
  // A junction inside a folder being removed must be unlinked, not descended into, or Target's
  // files would be deleted along with the tree.
  temp.link("C:\\Target", "C:\\Game\\tree\\inner-junction", true);
  for (const char* path : {"C:\\Game\\junction", "C:\\Game\\file-link", "C:\\Game\\tree"}) {
    const Result<void> outcome = remove_path(temp.files(), WinPath(path));
    EXPECT_TRUE(outcome.ok()) << path << ": " << outcome.error().text();
    EXPECT_FALSE(temp.exists(path)) << path;
  }
  EXPECT_EQ(temp.read("C:\\Target\\a.txt"), "a");
  EXPECT_EQ(temp.read("C:\\Target\\sub\\b.txt"), "b");
}

TEST_F(RemovePathTest, RemovesFilesFoldersAndNothing) {
  temp.write("C:\\Game\\read-only.txt", "r");
  ASSERT_TRUE(temp.files().set_read_only(WinPath("C:\\Game\\read-only.txt"), true).ok());
  temp.make_folder("C:\\Game\\placeholder");
  ASSERT_TRUE(platform::plant_reparse_tag(temp.host("C:\\Game\\placeholder"),
                                          platform::kReparseTagCloudPlaceholder)
                  .ok());
  // A missing path, even one under a missing parent, counts as success, so removing twice is not
  // an error.
  for (const char* path : {"C:\\Game\\read-only.txt", "C:\\Game\\placeholder", "C:\\Target",
                           "C:\\Game\\missing", "C:\\Missing\\deeper"}) {
    const Result<void> outcome = remove_path(temp.files(), WinPath(path));
    EXPECT_TRUE(outcome.ok()) << path << ": " << outcome.error().text();
    EXPECT_FALSE(temp.exists(path)) << path;
  }
}

}  // namespace
}  // namespace rovendal
