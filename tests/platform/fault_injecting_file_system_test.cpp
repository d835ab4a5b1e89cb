/*
 * Checks that FaultInjectingFileSystem, wrapped around the machine's file system, fails only the
 * chosen write, rename or copy and passes the other calls through. Each counter counts its own
 * kind of call, failed calls included, and the fixture's read_file shows what really reached the
 * host.
 */
#include "platform/fault_injecting_file_system.h"

#include "machine_fixture.h"

namespace rovendal::platform {
namespace {

using testing::MachineTest;

class FaultInjectingFileSystemTest : public MachineTest {
 protected:
  // Opens, writes and closes through the given file system and returns the first error, so a test
  // can see which step an injected fault hit.
  Result<void> write(FileSystem& files, const std::string& path, const std::string& content) {
    ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<File> file,
                              files.open(WinPath(path), OpenMode::create_or_truncate));
    ROVENDAL_TRY(file->write_all(content));
    return file->close();
  }
};

TEST_F(FaultInjectingFileSystemTest, FailsExactlyTheNthWrite) {
  FaultInjectingFileSystem faulty(files());
  faulty.fail_nth_write(2);
  EXPECT_TRUE(write(faulty, "C:\\one.txt", "1").ok());
  // The create_or_truncate open succeeds and only write_all fails, which is why two.txt later
  // exists but is empty.
  Result<void> second = write(faulty, "C:\\two.txt", "2");
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().text(), "Input/output error (os error 5)");
  EXPECT_TRUE(second.error().has_kind(ErrorKind::io));
  EXPECT_TRUE(write(faulty, "C:\\three.txt", "3").ok());
  // Three writes were attempted, and the failed second one still counts.
  EXPECT_EQ(faulty.writes(), 3);
  EXPECT_EQ(read_file("C:\\one.txt"), "1");
  EXPECT_EQ(read_file("C:\\two.txt"), "");  // created, never written
  EXPECT_EQ(read_file("C:\\three.txt"), "3");
}

TEST_F(FaultInjectingFileSystemTest, FailsExactlyTheNthRenameWithoutRenaming) {
  FaultInjectingFileSystem faulty(files());
  faulty.fail_nth_rename(3);
  for (const char* name : {"a", "b", "c", "d"})
    write_file(std::string("C:\\") + name, name);
  EXPECT_TRUE(faulty.rename(WinPath("C:\\a"), WinPath("C:\\a2")).ok());
  EXPECT_TRUE(faulty.rename(WinPath("C:\\b"), WinPath("C:\\b2")).ok());
  EXPECT_FALSE(faulty.rename(WinPath("C:\\c"), WinPath("C:\\c2")).ok());
  EXPECT_TRUE(faulty.rename(WinPath("C:\\d"), WinPath("C:\\d2")).ok());
  // The third rename failed before moving anything, so c keeps its name and its content.
  EXPECT_EQ(read_file("C:\\c"), "c");
  EXPECT_EQ(read_file("C:\\d2"), "d");
  // Writes are counted apart from renames.
  faulty.fail_nth_write(1);
  EXPECT_FALSE(write(faulty, "C:\\e", "e").ok());
  // Four renames were attempted, the failed one included, and the failed write above did not add
  // to this count.
  EXPECT_EQ(faulty.renames(), 4);
}

TEST_F(FaultInjectingFileSystemTest, FailsTheNthCopy) {
  FaultInjectingFileSystem faulty(files());
  faulty.fail_nth_copy(1);
  write_file("C:\\source", "s");
  // fail_nth_copy(1) fails the very first copy, and the identical second call then succeeds.
  EXPECT_FALSE(faulty.copy_file(WinPath("C:\\source"), WinPath("C:\\copy")).ok());
  EXPECT_TRUE(faulty.copy_file(WinPath("C:\\source"), WinPath("C:\\copy")).ok());
  EXPECT_EQ(read_file("C:\\copy"), "s");
}

}  // namespace
}  // namespace rovendal::platform
