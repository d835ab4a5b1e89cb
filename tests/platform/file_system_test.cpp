/*
 * Exercises the emulated machine's file system on a temporary root: Windows paths mapping to drive
 * folders under the root and Z: to the host root, case-insensitive lookup that keeps stored names,
 * links reported as reparse points, read-only files, open modes, removal that does not follow
 * links, seeking and sizing open files, and lock files. Every test goes through the MachineTest
 * fixture, whose files() is the file system under test and whose host() gives the mapped host
 * path. Results are checked through the same interface and also directly on the host tree with
 * std::filesystem and read_host, so a wrong mapping cannot hide behind a matching read.
 */
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>

#include "machine_fixture.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/host_reparse_points.h"

namespace rovendal::platform {
namespace {

using testing::MachineTest;
using testing::read_host;

// Adds helpers that report a failure through gtest and carry on, so each test reads as a list of
// paths and expectations.
class FileSystemTest : public MachineTest {
 protected:
  Metadata metadata(const std::string& path, bool follow) {
    Result<Metadata> result = files().metadata(WinPath(path), follow);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from void
    // functions. On failure a default Metadata is returned, so the caller's checks fail without
    // dereferencing a failed result.
    EXPECT_TRUE(result.ok()) << path << ": " << result.error().full_text();
    return result.ok() ? *result : Metadata{};
  }
  void make_folder(const std::string& path) {
    ASSERT_TRUE(files().create_directories(WinPath(path)).ok()) << path;
  }
  void link(const std::string& target, const std::string& at, bool directory) {
    Result<void> made = files().create_link(WinPath(target), WinPath(at), directory);
    ASSERT_TRUE(made.ok()) << made.error().full_text();
  }
};

TEST_F(FileSystemTest, DrivesLiveUnderTheRootAndZIsTheHostRoot) {
  EXPECT_EQ(host("C:\\Windows"), root_.path() + "/drive_c/Windows");
  EXPECT_EQ(host("\\\\?\\C:\\Windows\\System32"), root_.path() + "/drive_c/Windows/System32");
  EXPECT_EQ(host("\\\\.\\c:\\Windows"), root_.path() + "/drive_c/Windows");
  EXPECT_EQ(host("\\Windows"), root_.path() + "/drive_c/Windows");  // rooted: the current drive
  EXPECT_EQ(host("D:\\data"), root_.path() + "/drive_d/data");
  EXPECT_EQ(host("Z:\\usr\\bin"), "/usr/bin");
  // ".." above the drive root stops at the root: C:\a\..\.. ends at C:\, so Windows still lands
  // under drive_c.
  EXPECT_EQ(host("C:\\a\\..\\..\\Windows"), root_.path() + "/drive_c/Windows");

  const EmulatedPaths& paths = machine_->paths();
  // The reverse mapping turns a host path under drive_c back into a C: path and any path outside
  // the drive folders into a Z: path.
  EXPECT_EQ(paths.to_windows(root_.path() + "/drive_c/Users/x").text(), "C:\\Users\\x");
  EXPECT_EQ(paths.to_windows(root_.path() + "/drive_c").text(), "C:\\");
  EXPECT_EQ(paths.to_windows("/usr/bin/env").text(), "Z:\\usr\\bin\\env");
  // drive_cc only starts like drive_c and is not a drive folder, so the path falls back to Z:.
  EXPECT_EQ(paths.to_windows(root_.path() + "/drive_cc/x").text().substr(0, 3), "Z:\\");
}

// Each form is refused with an OS error code instead of being mapped. The two UNC spellings share
// one code, and the volume, relative and bad-character paths share another.
TEST_F(FileSystemTest, RefusesPathsTheMachineCannotServe) {
  const struct {
    const char* path;
    int code;
  } cases[] = {
      {"\\\\server\\share\\x", 53},   {"\\\\?\\UNC\\server\\share\\x", 53},
      {"\\\\?\\Volume{1b3}\\x", 123}, {"relative\\x", 123},
      {"C:\\bad:name", 123},          {"C:\\what?", 123},
  };
  for (const auto& c : cases) {
    Result<Metadata> result = files().metadata(WinPath(c.path), true);
    ASSERT_FALSE(result.ok()) << c.path;
    EXPECT_EQ(result.error().os_code(), c.code) << c.path << ": " << result.error().text();
  }
}

TEST_F(FileSystemTest, LooksUpNamesIgnoringCaseAndCreatesThemAsGiven) {
  make_folder("C:\\Games\\Euro Truck");
  write_file("C:\\Games\\Euro Truck\\Game.Log", "hello");

  EXPECT_EQ(read_file("c:\\GAMES\\euro truck\\game.log"), "hello");
  EXPECT_EQ(metadata("C:\\games\\EURO TRUCK", false).type, EntryType::directory);

  // An existing entry is reused in its own case, a new one keeps the caller's.
  make_folder("c:\\games\\euro truck\\New Folder");
  // Writing under an upper-case spelling overwrites the existing Game.Log instead of making a
  // second file, as the host check below shows.
  write_file("C:\\GAMES\\euro truck\\GAME.LOG", "again");
  EXPECT_TRUE(std::filesystem::is_directory(root_.path() + "/drive_c/Games/Euro Truck/New Folder"));
  EXPECT_EQ(read_host(root_.path() + "/drive_c/Games/Euro Truck/Game.Log"), "again");

  // Listing returns names as stored on the host, whatever spelling named the folder.
  Result<std::vector<std::string>> names = files().list_directory(WinPath("C:\\GAMES\\EURO TRUCK"));
  ASSERT_TRUE(names.ok());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"Game.Log", "New Folder"}));

  Result<WinPath> canonical = files().canonicalize(WinPath("c:/games/EURO TRUCK/game.log"));
  ASSERT_TRUE(canonical.ok());
  EXPECT_EQ(canonical->text(), "\\\\?\\C:\\Games\\Euro Truck\\Game.Log");
}

// Each spelling maps to the entry that exists, whichever part of the path differs in case and
// whether the names are ASCII or not; a name that exists nowhere keeps the caller's spelling.
TEST_F(FileSystemTest, MapsEverySpellingToTheEntryThatExists) {
  make_folder("C:\\Games\\Ärger");
  write_file("C:\\Games\\Ärger\\Save.dat", "1");
  write_file("C:\\Games\\Ärger\\ſigma.txt", "2");  // long s: upper case is an ASCII S
  write_file("C:\\Games\\Ärger\\Straße.cfg", "3");
  const std::string folder = root_.path() + "/drive_c/Games/Ärger";
  const struct {
    const char* path;
    std::string expected;
  } cases[] = {
      {"C:\\Games\\Ärger\\Save.dat", folder + "/Save.dat"},  // as spelled
      {"C:\\Games\\Ärger\\SAVE.DAT", folder + "/Save.dat"},  // last name only
      {"c:\\GAMES\\ärger\\save.dat", folder + "/Save.dat"},  // every name
      {"C:\\Games\\ÄRGER\\Save.dat", folder + "/Save.dat"},  // a non-ASCII folder
      {"C:\\Games\\Ärger\\SIGMA.TXT", folder + "/ſigma.txt"},
      {"C:\\Games\\Ärger\\ſIGMA.txt", folder + "/ſigma.txt"},
      {"C:\\Games\\Ärger\\STRAßE.CFG", folder + "/Straße.cfg"},
      {"C:\\Games\\Ärger\\New.txt", folder + "/New.txt"},  // new: as given
      {"C:\\GAMES\\Missing\\Deeper.txt", root_.path() + "/drive_c/Games/Missing/Deeper.txt"},
      {"C:\\Games\\Ärger\\Save.dat\\under", folder + "/Save.dat/under"},  // under a file
  };
  // Every case expects a full host path. Where a name has no match it is kept as spelled along
  // with the rest of the path, as with Missing\Deeper.txt below the matched Games, and a name
  // below a file still maps.
  for (const auto& c : cases)
    EXPECT_EQ(host(c.path), c.expected) << c.path;
}

// A folder too large for one read of its entries: a case variant is found wherever it is listed.
TEST_F(FileSystemTest, FindsACaseVariantInAFolderOfManyEntries) {
  make_folder("C:\\Many");
  // The 200-character padding makes the 300 names long enough that the folder's entries cannot
  // come back in one read.
  const std::string padding(200, 'x');
  std::vector<std::string> names;
  for (int index = 0; index < 300; ++index) {
    names.push_back("entry-" + std::to_string(index) + "-" + padding + ".dat");
    std::ofstream(root_.path() + "/drive_c/Many/" + names.back()).put('x');
  }
  // Each name is asked for in upper case, so a match must be found whether its entry comes in the
  // first read or a later one.
  for (const std::string& name : names) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
      return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    ASSERT_EQ(host("C:\\Many\\" + upper), root_.path() + "/drive_c/Many/" + name);
  }
  // Indices run 0 to 299, so no entry 300 exists and the upper-case spelling is kept as given.
  EXPECT_EQ(host("C:\\Many\\ENTRY-300.DAT"), root_.path() + "/drive_c/Many/ENTRY-300.DAT");
}

// Every operation acts on the entry a spelling names, however the name was found: as spelled,
// through a case variant of the name, of the folder on the way, or of both; a missing name is
// missing to each of them. Read-only files, links and folders refuse what they refuse as spelled.
TEST_F(FileSystemTest, EachOperationActsOnTheEntryEverySpellingNames) {
  make_folder("C:\\Data\\Folder");
  write_file("C:\\Data\\Locked.txt", "locked");
  ASSERT_TRUE(files().set_read_only(WinPath("C:\\Data\\Locked.txt"), true).ok());
  write_file("C:\\Data\\Target.txt", "12345");
  link("C:\\Data\\Target.txt", "C:\\Data\\FileLink", false);
  write_file("C:\\Data\\source.txt", "source");
  // Only ASCII letters change. The char goes through unsigned char so that bytes above 127 never
  // reach std::toupper as negative values.
  const auto upper = [](std::string name) {
    for (char& c : name)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  };
  // Only a permission_denied failure counts, so an operation that fails for some other reason does
  // not pass.
  const auto denied = [](const Result<void>& result) {
    return !result.ok() && result.error().kind() == ErrorKind::permission_denied;
  };
  // Four rounds: the folder as stored or in upper case, crossed with each name as stored or in
  // upper case.
  for (const std::string folder : {"C:\\Data\\", "C:\\DATA\\"}) {
    for (const bool same_case : {true, false}) {
      const auto at = [&](const std::string& name) {
        return WinPath(folder + (same_case ? name : upper(name)));
      };
      SCOPED_TRACE(at("Name").text());
      // The junction is made anew each round because each round ends by removing it.
      link("C:\\Data\\Folder", "C:\\Data\\Junction", true);

      Result<Metadata> locked = files().metadata(at("Locked.txt"), false);
      ASSERT_TRUE(locked.ok());
      EXPECT_TRUE(locked->read_only);
      // 6 is the length of "locked", so the file itself was measured and not something else.
      EXPECT_EQ(locked->size, 6u);
      Result<Metadata> own_link = files().metadata(at("FileLink"), false);
      ASSERT_TRUE(own_link.ok());
      EXPECT_TRUE(own_link->is_reparse_point);
      Result<Metadata> followed = files().metadata(at("FileLink"), true);
      ASSERT_TRUE(followed.ok());
      // Following the link reports its target: 5 bytes of "12345" and no reparse point.
      EXPECT_FALSE(followed->is_reparse_point);
      EXPECT_EQ(followed->type, EntryType::file);
      EXPECT_EQ(followed->size, 5u);
      Result<Metadata> junction = files().metadata(at("Junction"), true);
      ASSERT_TRUE(junction.ok());
      EXPECT_EQ(junction->type, EntryType::directory);
      EXPECT_FALSE(junction->is_reparse_point);
      // A missing name is not_found in both follow modes, whatever its spelling.
      for (const bool follow : {false, true})
        EXPECT_EQ(files().metadata(at("Absent.txt"), follow).error().kind(), ErrorKind::not_found);

      for (OpenMode mode : {OpenMode::create_or_truncate, OpenMode::append}) {
        EXPECT_EQ(files().open(at("Locked.txt"), mode).error().kind(),
                  ErrorKind::permission_denied);
        // Opening for writing at a link fails with ELOOP even through a case variant, so writes
        // never pass through the link.
        EXPECT_EQ(files().open(at("FileLink"), mode).error().os_code(), ELOOP);
      }
      EXPECT_EQ(files().try_lock_file(at("Locked.txt")).error().kind(),
                ErrorKind::permission_denied);
      EXPECT_TRUE(denied(files().rename(at("source.txt"), at("Locked.txt"))));
      EXPECT_TRUE(denied(files().rename(at("source.txt"), at("Folder"))));
      EXPECT_TRUE(denied(files().copy_file(at("source.txt"), at("Locked.txt"))));
      // create_directories on the junction succeeds because it leads to a folder. On the read-only
      // file it fails because a file is already at that name.
      EXPECT_TRUE(files().create_directories(at("Junction")).ok());
      EXPECT_FALSE(files().create_directories(at("Locked.txt")).ok());
      EXPECT_EQ(files().remove_directory(at("Absent")).error().kind(), ErrorKind::not_found);
      ASSERT_TRUE(files().remove_directory(at("Junction")).ok());  // the link, not its folder

      // Checked under the stored spellings: none of the refused operations changed any content,
      // and the junction's removal left its folder.
      EXPECT_EQ(read_file("C:\\Data\\Locked.txt"), "locked");
      EXPECT_EQ(read_file("C:\\Data\\Target.txt"), "12345");
      EXPECT_EQ(read_file("C:\\Data\\source.txt"), "source");
      EXPECT_TRUE(std::filesystem::is_directory(root_.path() + "/drive_c/Data/Folder"));
      EXPECT_FALSE(std::filesystem::exists(root_.path() + "/drive_c/Data/Absent.txt"));
      EXPECT_FALSE(std::filesystem::is_symlink(root_.path() + "/drive_c/Data/Junction"));
    }
  }
}

TEST_F(FileSystemTest, ReportsMetadataOfFilesAndFolders) {
  write_file("C:\\data.bin", "12345");
  const Metadata file = metadata("C:\\data.bin", true);
  EXPECT_EQ(file.type, EntryType::file);
  EXPECT_EQ(file.size, 5u);
  EXPECT_FALSE(file.is_reparse_point);
  EXPECT_FALSE(file.read_only);
  EXPECT_GT(file.modified_unix_seconds, 1700000000);

  EXPECT_EQ(metadata("C:\\Windows", true).type, EntryType::directory);
  // "C:" with no separator names the drive's own folder, just as "C:\" does.
  EXPECT_EQ(metadata("C:", false).type, EntryType::directory);  // the drive itself
  EXPECT_EQ(metadata("C:\\", false).type, EntryType::directory);

  Result<Metadata> missing = files().metadata(WinPath("C:\\nothing\\here"), false);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::not_found);
  // The message is the host's error text followed by the code in parentheses.
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

TEST_F(FileSystemTest, LinksAreReparsePointsUnlessFollowed) {
  make_folder("C:\\Target");
  write_file("C:\\Target\\file.txt", "inside");
  link("C:\\Target", "C:\\Junction", true);
  link("C:\\Target\\file.txt", "C:\\FileLink", false);
  link("C:\\Target", "C:\\FolderSymlink", false);

  // The junction carries the mount-point tag and both symlinks carry the symlink tag. So
  // create_link's directory flag picks a junction over a symlink, while the entry type comes from
  // the target.
  const struct {
    const char* path;
    std::uint32_t tag;
    EntryType type;
  } links[] = {
      {"C:\\Junction", kReparseTagMountPoint, EntryType::directory},
      {"C:\\FileLink", kReparseTagSymlink, EntryType::file},
      {"C:\\FolderSymlink", kReparseTagSymlink, EntryType::directory},
  };
  for (const auto& c : links) {
    SCOPED_TRACE(c.path);
    const Metadata own = metadata(c.path, false);
    EXPECT_TRUE(own.is_reparse_point);
    EXPECT_EQ(own.reparse_tag, c.tag);
    EXPECT_TRUE(is_name_surrogate(own.reparse_tag));
    // Even unfollowed, the reported type is the target's kind, file or folder.
    EXPECT_EQ(own.type, c.type);
    const Metadata followed = metadata(c.path, true);
    EXPECT_FALSE(followed.is_reparse_point);
    EXPECT_EQ(followed.type, c.type);
  }

  // A link in the middle of a path is passed through, as Windows does.
  EXPECT_EQ(read_file("C:\\junction\\FILE.txt"), "inside");
  // Only the last name is checked for being a reparse point. The junction earlier in the path is
  // passed through, and canonicalize resolves it to the target folder.
  EXPECT_FALSE(metadata("C:\\Junction\\file.txt", false).is_reparse_point);
  Result<WinPath> canonical = files().canonicalize(WinPath("C:\\junction\\file.txt"));
  ASSERT_TRUE(canonical.ok());
  EXPECT_EQ(canonical->text(), "\\\\?\\C:\\Target\\file.txt");

  // A link whose target is gone is still there as itself.
  ASSERT_TRUE(files().remove_tree(WinPath("C:\\Target")).ok());
  // A dangling junction is still reported as a reparse point. Following it then reports not_found.
  EXPECT_TRUE(metadata("C:\\Junction", false).is_reparse_point);
  EXPECT_EQ(files().metadata(WinPath("C:\\Junction"), true).error().kind(), ErrorKind::not_found);
}

TEST_F(FileSystemTest, PlantedTagsStandForReparsePointsThatAreNotLinks) {
  make_folder("C:\\Cloud\\Placeholder");
  ASSERT_TRUE(plant_reparse_tag(host("C:\\Cloud\\Placeholder"), kReparseTagCloudPlaceholder).ok());
  // A planted tag is not a name surrogate, so it is reported the same way whether or not the
  // caller asks to follow.
  for (bool follow : {false, true}) {
    const Metadata placeholder = metadata("C:\\cloud\\placeholder", follow);
    EXPECT_TRUE(placeholder.is_reparse_point);
    EXPECT_EQ(placeholder.reparse_tag, kReparseTagCloudPlaceholder);
    EXPECT_FALSE(is_name_surrogate(placeholder.reparse_tag));
    EXPECT_EQ(placeholder.type, EntryType::directory);
  }
}

TEST_F(FileSystemTest, CreateNewRefusesAnyExistingEntry) {
  write_file("C:\\existing.txt", "keep");
  make_folder("C:\\Folder");
  link("C:\\existing.txt", "C:\\link.txt", false);
  link("C:\\nowhere.txt", "C:\\dangling.txt", false);
  for (const char* path :
       {"C:\\existing.txt", "C:\\EXISTING.TXT", "C:\\Folder", "C:\\link.txt", "C:\\dangling.txt"}) {
    Result<std::unique_ptr<File>> file = files().open(WinPath(path), OpenMode::create_new);
    ASSERT_FALSE(file.ok()) << path;
    EXPECT_EQ(file.error().kind(), ErrorKind::already_exists) << path;
  }
  EXPECT_EQ(read_file("C:\\existing.txt"), "keep");
  // The refused open did not create the dangling link's target.
  EXPECT_EQ(read_host(root_.path() + "/drive_c/nowhere.txt"), "<missing>");

  Result<std::unique_ptr<File>> fresh =
      files().open(WinPath("C:\\fresh.txt"), OpenMode::create_new);
  ASSERT_TRUE(fresh.ok());
  ASSERT_TRUE((*fresh)->write_all("new").ok());
  ASSERT_TRUE((*fresh)->sync().ok());
  ASSERT_TRUE((*fresh)->close().ok());
  EXPECT_EQ(read_file("C:\\fresh.txt"), "new");
}

TEST_F(FileSystemTest, WritingNeverGoesThroughALinkAtTheEnd) {
  write_file("C:\\target.txt", "original");
  link("C:\\target.txt", "C:\\link.txt", false);
  for (OpenMode mode : {OpenMode::create_or_truncate, OpenMode::append}) {
    Result<std::unique_ptr<File>> file = files().open(WinPath("C:\\link.txt"), mode);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().os_code(), ELOOP);
  }
  EXPECT_EQ(read_file("C:\\target.txt"), "original");
  EXPECT_EQ(read_file("C:\\link.txt"), "original");  // reading follows it

  Result<void> copied = files().copy_file(WinPath("C:\\target.txt"), WinPath("C:\\link.txt"));
  // Copying onto a link is refused as well, so its target keeps "original".
  EXPECT_FALSE(copied.ok());
}

// read_no_follow opens only a regular file stored at the name itself. Each other kind of entry is
// refused with its own host error code.
TEST_F(FileSystemTest, ReadingWithoutFollowingOpensOnlyARegularFileAtTheName) {
  write_file("C:\\target.bin", "bytes");
  link("C:\\target.bin", "C:\\link.bin", false);
  link("C:\\missing.bin", "C:\\dangling.bin", false);
  make_folder("C:\\Folder");
  link("C:\\Folder", "C:\\junction", true);
  // The named pipe is made directly on the mapped host path.
  ASSERT_EQ(mkfifo(host("C:\\pipe").c_str(), 0600), 0);
  struct Case {
    const char* path;
    int os_code;  // 0: opens and reads the file's own bytes
  };
  // Links, dangling or not, and the junction fail with ELOOP; a folder fails with EISDIR, the pipe
  // with EINVAL and a missing name with ENOENT.
  const Case cases[] = {
      {"C:\\target.bin", 0},       {"C:\\link.bin", ELOOP}, {"C:\\dangling.bin", ELOOP},
      {"C:\\junction", ELOOP},     {"C:\\Folder", EISDIR},  {"C:\\pipe", EINVAL},
      {"C:\\missing.bin", ENOENT},
  };
  for (const Case& c : cases) {
    Result<std::unique_ptr<File>> file = files().open(WinPath(c.path), OpenMode::read_no_follow);
    if (c.os_code == 0) {
      ASSERT_TRUE(file.ok()) << c.path << ": " << file.error().full_text();
      std::byte buffer[16];
      // One read into the 16-byte buffer returns only the file's 5 bytes.
      Result<std::size_t> count = (*file)->read(buffer);
      ASSERT_TRUE(count.ok()) << c.path;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), *count), "bytes") << c.path;
    } else {
      ASSERT_FALSE(file.ok()) << c.path;
      EXPECT_EQ(file.error().os_code(), c.os_code) << c.path << ": " << file.error().full_text();
    }
  }
}

TEST_F(FileSystemTest, AppendAddsAtTheEnd) {
  write_file("C:\\log.txt", "one\n");
  Result<std::unique_ptr<File>> file = files().open(WinPath("C:\\log.txt"), OpenMode::append);
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE((*file)->write_all("two\n").ok());
  ASSERT_TRUE((*file)->close().ok());
  EXPECT_EQ(read_file("C:\\log.txt"), "one\ntwo\n");

  // Opening a folder for reading fails.
  Result<std::unique_ptr<File>> folder = files().open(WinPath("C:\\Windows"), OpenMode::read);
  EXPECT_FALSE(folder.ok());
}

TEST_F(FileSystemTest, RemoveTreeNeverFollowsALinkInside) {
  make_folder("C:\\Precious");
  write_file("C:\\Precious\\keep.txt", "keep");
  make_folder("C:\\Doomed\\deep\\deeper");
  write_file("C:\\Doomed\\deep\\deeper\\a.txt", "a");
  link("C:\\Precious", "C:\\Doomed\\junction", true);
  link("C:\\Precious", "C:\\Doomed\\deep\\symlink", false);
  link("C:\\Precious\\keep.txt", "C:\\Doomed\\file-link", false);
  // A read-only file deep inside the tree must not stop the removal.
  ASSERT_TRUE(files().set_read_only(WinPath("C:\\Doomed\\deep\\deeper\\a.txt"), true).ok());

  Result<void> removed = files().remove_tree(WinPath("c:\\doomed"));
  ASSERT_TRUE(removed.ok()) << removed.error().full_text();
  EXPECT_FALSE(std::filesystem::exists(root_.path() + "/drive_c/Doomed"));
  // The links inside were removed as links, so the folder they pointed at keeps its content.
  EXPECT_EQ(read_file("C:\\Precious\\keep.txt"), "keep");

  // A link given as the tree itself is removed as a link.
  link("C:\\Precious", "C:\\Alias", true);
  ASSERT_TRUE(files().remove_tree(WinPath("C:\\Alias")).ok());
  EXPECT_EQ(read_file("C:\\Precious\\keep.txt"), "keep");
  // The second call finds nothing left at the name.
  EXPECT_EQ(files().remove_tree(WinPath("C:\\Alias")).error().kind(), ErrorKind::not_found);
}

TEST_F(FileSystemTest, RemovingALinkLeavesItsTarget) {
  make_folder("C:\\Target");
  write_file("C:\\Target\\f.txt", "f");
  link("C:\\Target", "C:\\Junction", true);
  link("C:\\Target\\f.txt", "C:\\f-link.txt", false);
  ASSERT_TRUE(files().remove_directory(WinPath("C:\\Junction")).ok());
  ASSERT_TRUE(files().remove_file(WinPath("C:\\f-link.txt")).ok());
  // Removing the junction and the file link left the target folder and its file in place.
  EXPECT_EQ(read_file("C:\\Target\\f.txt"), "f");
  EXPECT_FALSE(files().remove_directory(WinPath("C:\\Target")).ok());  // not empty
  EXPECT_FALSE(files().remove_file(WinPath("C:\\Target")).ok());       // not a file
}

TEST_F(FileSystemTest, ReadOnlyFilesRefuseWritesButCanBeDeleted) {
  write_file("C:\\locked.txt", "locked");
  write_file("C:\\other.txt", "other");
  ASSERT_TRUE(files().set_read_only(WinPath("C:\\locked.txt"), true).ok());
  EXPECT_TRUE(metadata("C:\\locked.txt", true).read_only);

  for (OpenMode mode : {OpenMode::create_or_truncate, OpenMode::append}) {
    Result<std::unique_ptr<File>> file = files().open(WinPath("C:\\locked.txt"), mode);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().kind(), ErrorKind::permission_denied);
  }
  // Renaming or copying onto the read-only file fails, and its content stays.
  EXPECT_FALSE(files().rename(WinPath("C:\\other.txt"), WinPath("C:\\locked.txt")).ok());
  EXPECT_FALSE(files().copy_file(WinPath("C:\\other.txt"), WinPath("C:\\locked.txt")).ok());
  EXPECT_EQ(read_file("C:\\locked.txt"), "locked");

  // A copy carries the attribute along; removal works regardless.
  ASSERT_TRUE(files().copy_file(WinPath("C:\\locked.txt"), WinPath("C:\\copy.txt")).ok());
  EXPECT_TRUE(metadata("C:\\copy.txt", true).read_only);
  // The read-only file is removed without clearing the attribute first.
  ASSERT_TRUE(files().remove_file(WinPath("C:\\locked.txt")).ok());

  ASSERT_TRUE(files().set_read_only(WinPath("C:\\copy.txt"), false).ok());
  EXPECT_FALSE(metadata("C:\\copy.txt", true).read_only);
}

TEST_F(FileSystemTest, RenameReplacesAndCanChangeLetterCase) {
  write_file("C:\\new.txt", "new");
  write_file("C:\\current.txt", "old");
  // CURRENT.txt matches the existing current.txt, so the rename replaces that file rather than
  // adding a second one.
  ASSERT_TRUE(files().rename(WinPath("C:\\new.txt"), WinPath("C:\\CURRENT.txt")).ok());
  EXPECT_EQ(read_file("C:\\current.txt"), "new");
  // new.txt is gone. read_file reports a failure as text in angle brackets, so the first character
  // is '<'.
  EXPECT_EQ(read_file("C:\\new.txt").front(), '<');

  // A rename that differs only in letter case changes the stored name.
  ASSERT_TRUE(files().rename(WinPath("C:\\current.txt"), WinPath("C:\\Current.TXT")).ok());
  Result<std::vector<std::string>> names = files().list_directory(WinPath("C:\\"));
  ASSERT_TRUE(names.ok());
  EXPECT_NE(std::find(names->begin(), names->end(), "Current.TXT"), names->end());

  make_folder("C:\\Occupied");
  // A file cannot replace a folder, and a missing source is reported as not_found.
  EXPECT_FALSE(files().rename(WinPath("C:\\Current.TXT"), WinPath("C:\\Occupied")).ok());
  EXPECT_EQ(files().rename(WinPath("C:\\missing"), WinPath("C:\\x")).error().kind(),
            ErrorKind::not_found);
}

TEST_F(FileSystemTest, CreatesFoldersOneOrManyAtATime) {
  ASSERT_TRUE(files().create_directories(WinPath("C:\\a\\b\\c")).ok());
  ASSERT_TRUE(files().create_directories(WinPath("C:\\A\\B\\C")).ok());  // exists already
  // create_directory on a name that exists in another case reports already_exists. With a missing
  // parent it reports not_found and makes nothing.
  EXPECT_EQ(files().create_directory(WinPath("C:\\a\\B")).error().kind(),
            ErrorKind::already_exists);
  EXPECT_EQ(files().create_directory(WinPath("C:\\x\\y")).error().kind(), ErrorKind::not_found);
  ASSERT_TRUE(files().create_directory(WinPath("C:\\a\\b\\d")).ok());

  write_file("C:\\a\\file", "x");
  // A file on the way, or a file at the name itself, makes create_directories fail.
  EXPECT_FALSE(files().create_directories(WinPath("C:\\a\\file\\below")).ok());
  EXPECT_FALSE(files().create_directories(WinPath("C:\\A\\FILE")).ok());  // a file, not a folder
  // Drives are not made up on the way.
  EXPECT_FALSE(files().create_directories(WinPath("Q:\\folder")).ok());
  ASSERT_TRUE(files().sync_directory(WinPath("C:\\a")).ok());
}

TEST_F(FileSystemTest, OpenFilesReadFromWhereTheySeek) {
  write_file("C:\\data.bin", "0123456789");
  FaultInjectingFileSystem faulty(files());
  // The steps run in order on one open file; no seek reads on from where the last read ended.
  const struct {
    std::optional<std::uint64_t> seek_to;
    std::size_t ask;
    std::string bytes;
  } steps[] = {
      {0, 4, "0123"}, {std::nullopt, 3, "456"}, {7, 10, "789"}, {std::nullopt, 5, ""},
      {2, 3, "234"},  {std::nullopt, 2, "56"},  {10, 4, ""},    {25, 4, ""},
      {9, 1, "9"},    {0, 10, "0123456789"},
  };
  // The same steps run through the plain file system and through the fault-injecting wrapper with
  // no faults armed, so the wrapper must pass seek, read and size through unchanged.
  for (FileSystem* through : {&files(), static_cast<FileSystem*>(&faulty)}) {
    Result<std::unique_ptr<File>> file = through->open(WinPath("C:\\data.bin"), OpenMode::read);
    ASSERT_TRUE(file.ok()) << file.error().full_text();
    Result<std::uint64_t> size = (*file)->size();
    ASSERT_TRUE(size.ok()) << size.error().full_text();
    EXPECT_EQ(*size, 10u);
    int index = 0;
    // Trace: seek to 7 and ask for 10 returns only "789", the three bytes left, and the next read
    // at the end returns nothing. Seeking to 10 or 25, at or past the end, succeeds, and reading
    // there returns nothing.
    for (const auto& step : steps) {
      SCOPED_TRACE(::testing::Message() << "step " << index++);
      if (step.seek_to) {
        Result<std::uint64_t> at = (*file)->seek(*step.seek_to);
        ASSERT_TRUE(at.ok()) << at.error().full_text();
        // seek returns the offset it moved to.
        EXPECT_EQ(*at, *step.seek_to);
      }
      std::string buffer(step.ask, '?');
      Result<std::size_t> got = (*file)->read(std::as_writable_bytes(std::span(buffer)));
      ASSERT_TRUE(got.ok()) << got.error().full_text();
      // Trimming to the returned count drops the '?' filler the read did not overwrite.
      buffer.resize(*got);
      EXPECT_EQ(buffer, step.bytes);
    }
    ASSERT_TRUE((*file)->close().ok());
  }
}

TEST_F(FileSystemTest, AnOpenFilesSizeIsItsOwnAsItIsNow) {
  write_file("C:\\log.txt", "0123456789");
  write_file("C:\\other.txt", "other");
  Result<std::unique_ptr<File>> file = files().open(WinPath("C:\\log.txt"), OpenMode::read);
  ASSERT_TRUE(file.ok()) << file.error().full_text();
  // Each change happens to the file or its name while it stays open; the size follows the file.
  const struct {
    const char* change;
    std::function<void()> apply;
    std::uint64_t size;
  } cases[] = {
      {"nothing", [] {}, 10},
      {"appended through another handle",
       [&] {
         Result<std::unique_ptr<File>> other =
             files().open(WinPath("C:\\log.txt"), OpenMode::append);
         ASSERT_TRUE(other.ok());
         ASSERT_TRUE((*other)->write_all("abc").ok());
         ASSERT_TRUE((*other)->close().ok());
       },
       13},
      {"cut short", [&] { std::filesystem::resize_file(host("C:\\log.txt"), 4); }, 4},
      {"replaced at its name",
       [&] { ASSERT_TRUE(files().rename(WinPath("C:\\other.txt"), WinPath("C:\\log.txt")).ok()); },
       4},
  };
  for (const auto& c : cases) {
    c.apply();
    Result<std::uint64_t> size = (*file)->size();
    ASSERT_TRUE(size.ok()) << c.change << ": " << size.error().full_text();
    EXPECT_EQ(*size, c.size) << c.change;
  }
  EXPECT_EQ(metadata("C:\\log.txt", true).size, 5u);  // the name now holds the other file
}

TEST_F(FileSystemTest, SeekAndSizeFailAsErrorValues) {
  write_file("C:\\data.bin", "0123456789");
  Result<std::unique_ptr<File>> file = files().open(WinPath("C:\\data.bin"), OpenMode::read);
  ASSERT_TRUE(file.ok());
  // Beyond what the host's file offsets can hold.
  Result<std::uint64_t> far = (*file)->seek(std::uint64_t{1} << 63);
  ASSERT_FALSE(far.ok());
  // 2^63 is one past the largest value a signed 64-bit offset can hold, so the seek returns EINVAL
  // as a value.
  EXPECT_EQ(far.error().os_code(), EINVAL);

  ASSERT_TRUE((*file)->close().ok());
  // After close, seek and size return EBADF as error values instead of acting on the closed
  // handle.
  EXPECT_EQ((*file)->seek(0).error().os_code(), EBADF);
  EXPECT_EQ((*file)->size().error().os_code(), EBADF);
}

TEST_F(FileSystemTest, LockFilesExcludeEachOther) {
  Result<std::unique_ptr<File>> first = files().try_lock_file(WinPath("C:\\update.lock"));
  ASSERT_TRUE(first.ok());
  ASSERT_NE(*first, nullptr);
  ASSERT_TRUE((*first)->write_all("1234").ok());

  // A try through another spelling of the same file returns ok with a null file. A held lock is
  // not an error.
  Result<std::unique_ptr<File>> second = files().try_lock_file(WinPath("C:\\UPDATE.LOCK"));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, nullptr);

  ASSERT_TRUE((*first)->close().ok());
  // Closing the first handle releases the lock, so the next try gets a file.
  Result<std::unique_ptr<File>> third = files().try_lock_file(WinPath("C:\\update.lock"));
  ASSERT_TRUE(third.ok());
  ASSERT_NE(*third, nullptr);
  EXPECT_EQ(read_host(host("C:\\update.lock")), "");  // emptied once taken

  link("C:\\update.lock", "C:\\linked.lock", false);
  // Locking through a link fails with ELOOP, just as opening a link for writing does.
  EXPECT_EQ(files().try_lock_file(WinPath("C:\\linked.lock")).error().os_code(), ELOOP);
}

TEST_F(FileSystemTest, ALockProbeLooksWithoutChangingTheFile) {
  write_file("C:\\data.txt", "user data");
  ASSERT_EQ(mkfifo(host("C:\\pipe").c_str(), 0600), 0);
  link("C:\\data.txt", "C:\\link.txt", false);
  Result<std::unique_ptr<File>> held = files().try_lock_file(WinPath("C:\\held.lock"));
  // held stays open for the whole test and keeps C:\held.lock locked.
  ASSERT_TRUE(held.ok() && *held != nullptr);
  const struct {
    const char* path;
    bool locked;
  } cases[] = {
      {"C:\\data.txt", false}, {"C:\\missing.txt", false}, {"C:\\pipe", false},
      {"C:\\link.txt", false}, {"C:\\held.lock", true},    {"C:\\HELD.LOCK", true},
  };
  for (const auto& c : cases) {
    Result<bool> locked = files().is_file_locked(WinPath(c.path));
    ASSERT_TRUE(locked.ok()) << c.path << ": " << locked.error().full_text();
    // Only the held lock file reports locked, under either spelling. A plain file, a missing name,
    // a pipe and a link all report unlocked without error.
    EXPECT_EQ(*locked, c.locked) << c.path;
  }
  EXPECT_EQ(read_file("C:\\data.txt"), "user data");
  // The probe took nothing: the holder's lock still excludes, and once let go the file is free.
  EXPECT_EQ(*files().try_lock_file(WinPath("C:\\held.lock")), nullptr);
  ASSERT_TRUE((*held)->close().ok());
  // Once the holder is closed, the probe reports the file free.
  EXPECT_FALSE(*files().is_file_locked(WinPath("C:\\held.lock")));
}

}  // namespace
}  // namespace rovendal::platform
