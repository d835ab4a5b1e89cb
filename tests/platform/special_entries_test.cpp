// Entries that are not regular files (pipes, host names that are no Windows name) met by the calls
// that read, write or list: none of them may hold a caller up or lead it out of its folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include "machine_fixture.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/host_regular_open.h"
#include "support/pipe_bound.h"

namespace rovendal::platform {
namespace {

using testing::MachineTest;
using testing::read_host;

class SpecialEntriesTest : public MachineTest {
 protected:
  void make_pipe(const std::string& windows_path) {
    ASSERT_EQ(mkfifo(host(windows_path).c_str(), 0600), 0) << windows_path;
  }
};

// Every way of opening a regular file hands back a descriptor that waits as a blocking one does,
// with the status flags asked for (an append stays an append).
TEST_F(SpecialEntriesTest, ARegularFileComesBackBlockingWithTheFlagsAskedFor) {
  const std::string folder = host("C:\\");
  const struct {
    const char* name;
    int flags;
  } cases[] = {
      {"existing", O_RDONLY},
      {"existing", O_RDWR | O_NOFOLLOW},
      {"existing", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW},
      {"existing", O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW},
      {"fresh", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " flags " << c.flags);
    std::ofstream(folder + "/existing") << "x";
    std::filesystem::remove(folder + "/fresh");
    Result<int> opened = open_host_regular_file(folder + "/" + c.name, c.flags, 0666);
    ASSERT_TRUE(opened.ok()) << opened.error().full_text();
    const int status = ::fcntl(*opened, F_GETFL);
    const int descriptor_flags = ::fcntl(*opened, F_GETFD);
    ::close(*opened);
    EXPECT_EQ(status & O_NONBLOCK, 0);
    EXPECT_EQ(status & O_APPEND, c.flags & O_APPEND);
    EXPECT_EQ(status & O_ACCMODE, c.flags & O_ACCMODE);
    EXPECT_NE(descriptor_flags & FD_CLOEXEC, 0);
  }
}

TEST_F(SpecialEntriesTest, NoOpenWaitsOnAPipeOrTakesAnythingButARegularFile) {
  make_pipe("C:\\pipe");
  ASSERT_TRUE(files().create_link(WinPath("C:\\pipe"), WinPath("C:\\pipe-link"), false).ok());
  ASSERT_TRUE(files().create_directories(WinPath("C:\\Folder")).ok());
  struct Case {
    const char* path;
    OpenMode mode;
    std::vector<int> os_codes;  // any of these
  };
  // A writer finds no reader at a pipe (ENXIO) or, with one there, is refused as not a file.
  const Case cases[] = {
      {"C:\\pipe", OpenMode::read, {EINVAL}},
      {"C:\\pipe-link", OpenMode::read, {EINVAL}},
      {"C:\\pipe", OpenMode::read_no_follow, {EINVAL}},
      {"C:\\pipe", OpenMode::append, {ENXIO, EINVAL}},
      {"C:\\pipe", OpenMode::create_or_truncate, {ENXIO, EINVAL}},
      {"C:\\pipe", OpenMode::create_new, {EEXIST}},
      {"C:\\Folder", OpenMode::read, {EISDIR}},
      {"C:\\Folder", OpenMode::append, {EISDIR}},
  };
  FaultInjectingFileSystem faulty(files());
  for (FileSystem* through : {&files(), static_cast<FileSystem*>(&faulty)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.path << " mode " << static_cast<int>(c.mode));
      Result<std::unique_ptr<File>> opened =
          test_support::call_bounded_by_pipe<Result<std::unique_ptr<File>>>(
              host(c.path), [&] { return through->open(WinPath(c.path), c.mode); });
      ASSERT_FALSE(opened.ok());
      const int code = opened.error().os_code();
      EXPECT_NE(std::find(c.os_codes.begin(), c.os_codes.end(), code), c.os_codes.end())
          << opened.error().full_text();
    }
  }

  // With a reader waiting at the other end, a write still never reaches the pipe.
  const int reader = ::open(host("C:\\pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  for (OpenMode mode : {OpenMode::append, OpenMode::create_or_truncate}) {
    Result<std::unique_ptr<File>> opened = files().open(WinPath("C:\\pipe"), mode);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().os_code(), EINVAL);
  }
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0);  // nothing was written, and no writer is left
  ::close(reader);
}

TEST_F(SpecialEntriesTest, FilesOpenedByEveryModeStillBlockOnNothingAndWorkAsBefore) {
  write_file("C:\\data.txt", "one\n");
  // The open descriptor is back in blocking mode, as a file's descriptor always was.
  for (OpenMode mode : {OpenMode::read, OpenMode::read_no_follow, OpenMode::append}) {
    Result<std::unique_ptr<File>> opened = files().open(WinPath("C:\\data.txt"), mode);
    ASSERT_TRUE(opened.ok()) << opened.error().full_text();
    ASSERT_TRUE((*opened)->close().ok());
  }
  Result<std::unique_ptr<File>> appended = files().open(WinPath("C:\\data.txt"), OpenMode::append);
  ASSERT_TRUE(appended.ok());
  ASSERT_TRUE((*appended)->write_all("two\n").ok());
  ASSERT_TRUE((*appended)->close().ok());
  Result<std::unique_ptr<File>> replaced =
      files().open(WinPath("C:\\new.txt"), OpenMode::create_or_truncate);
  ASSERT_TRUE(replaced.ok());
  ASSERT_TRUE((*replaced)->write_all("new").ok());
  ASSERT_TRUE((*replaced)->close().ok());
  EXPECT_EQ(read_file("C:\\data.txt"), "one\ntwo\n");
  EXPECT_EQ(read_file("C:\\new.txt"), "new");
}

TEST_F(SpecialEntriesTest, CopyingNeitherReadsNorWritesAPipe) {
  make_pipe("C:\\pipe");
  write_file("C:\\source.txt", "source");
  struct Case {
    const char* from;
    const char* to;
  };
  for (const Case& c : {Case{"C:\\pipe", "C:\\copy.txt"}, Case{"C:\\source.txt", "C:\\pipe"}}) {
    Result<void> copied = test_support::call_bounded_by_pipe<Result<void>>(
        host("C:\\pipe"), [&] { return files().copy_file(WinPath(c.from), WinPath(c.to)); });
    EXPECT_FALSE(copied.ok()) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(read_host(host("C:\\copy.txt")), "<missing>");
}

TEST_F(SpecialEntriesTest, AStreamOpenWaitsForThePipesWriterOnPurpose) {
  make_pipe("C:\\gate");
  std::thread writer([&] { std::ofstream(host("C:\\gate")) << "go"; });
  Result<std::unique_ptr<File>> opened =
      test_support::call_bounded_by_pipe<Result<std::unique_ptr<File>>>(host("C:\\gate"), [&] {
        return files().open(WinPath("C:\\gate"), OpenMode::read_stream);
      });
  writer.join();
  ASSERT_TRUE(opened.ok()) << opened.error().full_text();
  std::string text;
  std::byte buffer[16];
  while (true) {
    Result<std::size_t> count = (*opened)->read(buffer);
    ASSERT_TRUE(count.ok());
    if (*count == 0)
      break;
    text.append(reinterpret_cast<const char*>(buffer), *count);
  }
  EXPECT_EQ(text, "go");
}

TEST_F(SpecialEntriesTest, ListingsHoldOnlyNamesThatAreOneWindowsName) {
  ASSERT_TRUE(files().create_directories(WinPath("C:\\Jobs")).ok());
  const std::string folder = host("C:\\Jobs");
  // Names a host allows that Windows could never list: each would read as a path of its own.
  const char* const hostile[] = {
      "..\\sibling.txt",        "..\\..\\..\\x",       "C:\\outside.txt",
      "\\\\?\\C:\\outside.txt", "Z:\\tmp\\secret.txt", "a\\b.json",
  };
  for (const char* name : hostile)
    std::ofstream(folder + "/" + name) << "x";
  for (const char* name : {"plain.json", "a:b.json", "C:outside.txt", "..."})
    std::ofstream(folder + "/" + name) << "x";

  Result<std::vector<std::string>> listed = files().list_directory(WinPath("C:\\Jobs"));
  ASSERT_TRUE(listed.ok()) << listed.error().full_text();
  std::vector<std::string> names = *listed;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"...", "C:outside.txt", "a:b.json", "plain.json"}));

  // A listed name joined as an entry name stays in its folder, whatever it looks like.
  const WinPath folder_path("C:\\Jobs");
  EXPECT_EQ(folder_path.join_name("C:outside.txt").text(), "C:\\Jobs\\C:outside.txt");
  EXPECT_EQ(folder_path.join_name("a:b.json").text(), "C:\\Jobs\\a:b.json");
}

// What is neither a file nor a folder is told apart as far as callers treat it differently: a
// device from a pipe or a socket, links to either described as what they are themselves.
TEST_F(SpecialEntriesTest, MetadataTellsADeviceFromAPipeOrASocket) {
  struct Case {
    const char* name;
    mode_t type;
    EntryType expected;
  };
  for (const Case& c :
       {Case{"C:\\pipe", S_IFIFO, EntryType::other}, Case{"C:\\socket", S_IFSOCK, EntryType::other},
        Case{"C:\\device", S_IFCHR, EntryType::device}}) {
    SCOPED_TRACE(c.name);
    if (mknod(host(c.name).c_str(), c.type | 0600, makedev(1, 3)) != 0) {
      EXPECT_EQ(errno, EPERM);  // only a device needs a privilege this run may lack
      continue;
    }
    for (const bool follow : {false, true}) {
      Result<Metadata> metadata = files().metadata(WinPath(c.name), follow);
      ASSERT_TRUE(metadata.ok()) << metadata.error().full_text();
      EXPECT_EQ(metadata->type, c.expected);
      EXPECT_FALSE(metadata->is_reparse_point);
    }
  }
}

}  // namespace
}  // namespace rovendal::platform
