#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include "files/operation_lock.h"
#include "hooked_file_system.h"
#include "platform/file_system_wrapper.h"
#include "support/child_process.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

const std::string kLock(kUpdateLockPath);
const std::string kHelper = ROVENDAL_FILES_TEST_HELPER;

class OperationLockTest : public ::testing::Test {
 protected:
  std::string own_pid_line() { return std::to_string(::getpid()) + "\n"; }

  std::unique_ptr<test_support::ChildProcess> start_holder() {
    auto child = std::make_unique<test_support::ChildProcess>(
        kHelper, std::vector<std::string>{"hold-lock", temp.root(), kLock});
    child->send("go");
    return child;
  }

  test_support::TempMachine temp;
};

TEST_F(OperationLockTest, TakesTheLockInANewFolderAndEndingItRemovesTheFile) {
  {
    auto lock = acquire_operation_lock(temp.machine(), WinPath(kLock));
    ASSERT_TRUE(lock.ok()) << lock.error().full_text();
    EXPECT_EQ(temp.read(kLock), own_pid_line());
  }
  EXPECT_FALSE(temp.exists(kLock));
  EXPECT_TRUE(temp.exists("C:\\ProgramData\\RovendalInstaller"));
  auto again = acquire_operation_lock(temp.machine(), WinPath(kLock));
  EXPECT_TRUE(again.ok());
}

TEST_F(OperationLockTest, IsNotReentrantWithinAProcess) {
  auto held = acquire_operation_lock(temp.machine(), WinPath(kLock));
  ASSERT_TRUE(held.ok());
  auto second = acquire_operation_lock(temp.machine(), WinPath(kLock));
  ASSERT_FALSE(second.ok());
  EXPECT_TRUE(second.error().has_kind(ErrorKind::lock_busy));
  EXPECT_EQ(temp.read(kLock), own_pid_line());
}

// Whatever a lock file says, only a live holder of the operating-system lock makes it busy: a file
// left half written by a crash, an id that now belongs to another program, or 0 is taken over.
TEST_F(OperationLockTest, ALockFileWithoutALiveHolderIsTakenOverWhateverItHolds) {
  const std::string running_pid = "  " + std::to_string(::getppid()) + "\r\n";
  for (const std::string& content :
       {std::string(), std::string("12"), std::string("letters"), std::string("-5\n"),
        std::string("4294967296\n"), std::string("0\n"), running_pid,
        std::string("4294967295\n")}) {
    temp.write(kLock, content);
    auto lock = acquire_operation_lock(temp.machine(), WinPath(kLock));
    ASSERT_TRUE(lock.ok()) << "content " << content << ": " << lock.error().full_text();
    EXPECT_EQ(temp.read(kLock), own_pid_line());
  }
}

TEST_F(OperationLockTest, ALiveHolderInAnotherProcessIsBusyUntilItIsKilled) {
  auto holder = start_holder();
  ASSERT_EQ(holder->read_line(), "held");
  EXPECT_EQ(temp.read(kLock), std::to_string(holder->pid()) + "\n");
  auto busy = acquire_operation_lock(temp.machine(), WinPath(kLock));
  ASSERT_FALSE(busy.ok());
  EXPECT_TRUE(busy.error().has_kind(ErrorKind::lock_busy));

  holder->kill_now();  // no clean-up: the file stays with the dead holder's id
  EXPECT_EQ(temp.read(kLock), std::to_string(holder->pid()) + "\n");
  auto taken = acquire_operation_lock(temp.machine(), WinPath(kLock));
  ASSERT_TRUE(taken.ok()) << taken.error().full_text();
  EXPECT_EQ(temp.read(kLock), own_pid_line());
}

TEST_F(OperationLockTest, AHolderKilledWhileTakingTheLockLeavesItFree) {
  for (const char* point : {"lock.after_take", "lock.after_write"}) {
    test_support::ChildProcess child(kHelper, {"hold-lock", temp.root(), kLock},
                                     {{"ROVENDAL_CRASH_AT", point}});
    child.send("go");
    EXPECT_EQ(child.read_line(), "") << point;
    EXPECT_FALSE(child.exited_normally_with(0)) << point;
    EXPECT_TRUE(temp.exists(kLock)) << point;  // emptied, or holding the dead holder's id
    auto lock = acquire_operation_lock(temp.machine(), WinPath(kLock));
    ASSERT_TRUE(lock.ok()) << point << ": " << lock.error().full_text();
    EXPECT_EQ(temp.read(kLock), own_pid_line());
  }
}

TEST_F(OperationLockTest, ProcessesStartedTogetherOverAStaleFileLeaveExactlyOneHolder) {
  constexpr int kProcesses = 12;
  for (int round = 0; round < 5; ++round) {
    temp.write(kLock, "999999\n");  // left by a holder that ended
    std::vector<std::unique_ptr<test_support::ChildProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
      children.push_back(std::make_unique<test_support::ChildProcess>(
          kHelper, std::vector<std::string>{"hold-lock", temp.root(), kLock}));
    }
    for (auto& child : children)
      child->send("go");
    int held = 0;
    pid_t holder = 0;
    for (auto& child : children) {
      const std::string answer = child->read_line();
      ASSERT_TRUE(answer == "held" || answer == "busy") << answer;
      if (answer == "held") {
        ++held;
        holder = child->pid();
      }
    }
    EXPECT_EQ(held, 1) << "round " << round;
    EXPECT_EQ(temp.read(kLock), std::to_string(holder) + "\n");
    for (auto& child : children) {
      child->close_input();
      EXPECT_TRUE(child->exited_normally_with(0));
    }
    EXPECT_FALSE(temp.exists(kLock));
  }
}

TEST_F(OperationLockTest, ProcessesTakingAndEndingTheLockInTurnNeverHoldItTogether) {
  constexpr int kProcesses = 8;
  const std::string journal = temp.root() + "/journal.txt";
  std::vector<std::unique_ptr<test_support::ChildProcess>> children;
  for (int i = 0; i < kProcesses; ++i) {
    children.push_back(std::make_unique<test_support::ChildProcess>(
        kHelper, std::vector<std::string>{"lock-rounds", temp.root(), kLock, journal, "300"}));
  }
  int total_held = 0;
  for (auto& child : children) {
    total_held += std::stoi("0" + child->read_line());
    EXPECT_TRUE(child->exited_normally_with(0));
  }
  std::ifstream lines(journal);
  std::string line, inside;
  int entries = 0;
  while (std::getline(lines, line)) {
    ASSERT_TRUE(line[0] == '+' || line[0] == '-') << line;
    if (line[0] == '+') {
      ASSERT_EQ(inside, "") << "taken by " << line.substr(1) << " while " << inside << " held it";
      inside = line.substr(1);
      ++entries;
    } else {
      ASSERT_EQ(inside, line.substr(1));
      inside.clear();
    }
  }
  EXPECT_EQ(entries, total_held);
  EXPECT_GT(total_held, 0);
  EXPECT_FALSE(temp.exists(kLock));
}

TEST_F(OperationLockTest, RefusesLinksAndPathsWithoutAFolder) {
  temp.make_folder("C:\\Elsewhere\\Lock");
  temp.link("C:\\Elsewhere", "C:\\Shared", true);
  auto through_junction =
      acquire_operation_lock(temp.machine(), WinPath("C:\\Shared\\RovendalInstaller\\update.lock"));
  ASSERT_FALSE(through_junction.ok());
  EXPECT_EQ(through_junction.error().text(),
            "Refusing to use a reparse point in an elevated install path: C:\\Shared");
  EXPECT_FALSE(temp.exists("C:\\Elsewhere\\RovendalInstaller"));

  auto no_folder = acquire_operation_lock(temp.machine(), WinPath("C:\\"));
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().text(), "Update lock path has no parent directory");
}

// The lock's folder is open to every user: a link planted at the lock file, whatever it leads to
// (a file to overwrite, a folder, nothing), goes itself, without being followed, as a lock file
// that no process holds would.
TEST_F(OperationLockTest, ALinkPlantedAtTheLockFileIsRemovedWithoutFollowingIt) {
  const std::string lock = "C:\\Data\\RovendalInstaller\\update.lock";
  temp.write("C:\\Windows\\victim.txt", "keep");
  temp.make_folder("C:\\Windows\\Folder");
  struct Case {
    const char* what;
    std::string target;
    bool directory;
  };
  for (const Case& test : {Case{"link to a file", "C:\\Windows\\victim.txt", false},
                           Case{"junction to a folder", "C:\\Windows\\Folder", true},
                           Case{"dangling link", "C:\\Windows\\missing.txt", false}}) {
    temp.make_folder("C:\\Data\\RovendalInstaller");
    temp.link(test.target, lock, test.directory);
    {
      auto held = acquire_operation_lock(temp.machine(), WinPath(lock));
      ASSERT_TRUE(held.ok()) << test.what << ": " << held.error().full_text();
      auto metadata = temp.files().metadata(WinPath(lock), false);
      ASSERT_TRUE(metadata.ok()) << test.what;
      EXPECT_FALSE(metadata->is_reparse_point) << test.what;
      EXPECT_EQ(temp.read(lock), own_pid_line()) << test.what;
    }
    EXPECT_EQ(temp.read("C:\\Windows\\victim.txt"), "keep") << test.what;
    EXPECT_TRUE(temp.exists("C:\\Windows\\Folder")) << test.what;
    EXPECT_FALSE(temp.exists("C:\\Windows\\missing.txt")) << test.what;
    EXPECT_FALSE(temp.exists(lock)) << test.what;
  }
}

// Anyone may also plant a pipe or a socket at the lock's name. Neither can hold the lock: it goes
// as a link does, and the lock is taken, instead of every later install failing until someone
// removes it by hand.
TEST_F(OperationLockTest, APipeOrSocketPlantedAtTheLockFileIsRemoved) {
  const std::string lock = "C:\\Data\\RovendalInstaller\\update.lock";
  struct Case {
    const char* what;
    mode_t type;
  };
  for (const Case& test : {Case{"pipe", S_IFIFO}, Case{"socket", S_IFSOCK}}) {
    temp.make_folder("C:\\Data\\RovendalInstaller");
    ASSERT_EQ(mknod(temp.host(lock).c_str(), test.type | 0600, 0), 0) << test.what;
    {
      auto held = acquire_operation_lock(temp.machine(), WinPath(lock));
      ASSERT_TRUE(held.ok()) << test.what << ": " << held.error().full_text();
      EXPECT_EQ(temp.read(lock), own_pid_line()) << test.what;
    }
    EXPECT_FALSE(temp.exists(lock)) << test.what;
  }
}

// Anything may stand at the lock file's name. An empty folder holds nothing and no lock: it goes,
// as a stale lock file would, and the lock is taken. What cannot be a lock file and may not go is
// named in the program's own words (the system's error only the cause) and left as it was. Both
// lock files behave alike.
TEST_F(OperationLockTest, WhatStandsAtTheLockFilesNameIsTakenAwayOrNamed) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& lock)> plant;  // false: this machine cannot make it
    std::string stands;  // the error's words for it; empty when the lock is taken
    std::function<void(const std::string& lock)> left_as_it_was;
  };
  const auto nothing_to_check = [](const std::string&) {};
  const Case cases[] = {
      {"an empty folder",
       [&](const std::string& lock) {
         temp.make_folder(lock);
         return true;
       },
       "", nothing_to_check},
      {"a folder holding a file",
       [&](const std::string& lock) {
         temp.write(lock + "\\inside.txt", "planted");
         return true;
       },
       "a folder that is not empty stands at its name",
       [&](const std::string& lock) { EXPECT_EQ(temp.read(lock + "\\inside.txt"), "planted"); }},
      {"a folder holding an empty folder",
       [&](const std::string& lock) {
         temp.make_folder(lock + "\\Inner");
         return true;
       },
       "a folder that is not empty stands at its name",
       [&](const std::string& lock) { EXPECT_TRUE(temp.exists(lock + "\\Inner")); }},
      {"a read-only file",
       [&](const std::string& lock) {
         temp.write(lock, "4242\n");
         return temp.files().set_read_only(WinPath(lock), true).ok();
       },
       "a read-only file stands at its name",
       [&](const std::string& lock) { EXPECT_EQ(temp.read(lock), "4242\n"); }},
      {"a device",
       [&](const std::string& lock) {
         return mknod(temp.host(lock).c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
       },
       "a device stands at its name",
       [&](const std::string& lock) {
         struct stat info;
         ASSERT_EQ(lstat(temp.host(lock).c_str(), &info), 0);
         EXPECT_TRUE(S_ISCHR(info.st_mode));
       }},
  };
  for (const std::string& lock :
       {std::string(kUpdateLockPath), std::string(kInstallerUpdatePrepareLockPath)}) {
    for (const Case& test : cases) {
      SCOPED_TRACE(lock + ": " + test.what);
      temp.make_folder("C:\\ProgramData\\RovendalInstaller");
      if (!test.plant(lock)) {
        std::cout << "skipped " << test.what << ": this machine cannot make one\n";
        continue;
      }
      {
        auto held = acquire_operation_lock(temp.machine(), WinPath(lock));
        if (test.stands.empty()) {
          ASSERT_TRUE(held.ok()) << held.error().full_text();
          EXPECT_EQ(temp.read(lock), own_pid_line());
        } else {
          ASSERT_FALSE(held.ok());
          EXPECT_EQ(held.error().text(),
                    "Could not take the operation lock " + lock + ": " + test.stands);
          EXPECT_FALSE(held.error().has_kind(ErrorKind::lock_busy));
          test.left_as_it_was(lock);
        }
      }
      (void)temp.files().set_read_only(WinPath(lock), false);
      (void)temp.files().remove_tree(WinPath(lock));
      (void)temp.files().remove_file(WinPath(lock));
      ASSERT_FALSE(temp.exists(lock));
    }
  }
}

// A file system on which someone acts on the lock's folder around each removal of a folder.
class ContestedFolderRemoval : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  std::function<void(const WinPath&)> before_removal = [](const WinPath&) {};
  std::function<void(const WinPath&)> after_removal = [](const WinPath&) {};

  Result<void> remove_directory(const WinPath& path) override {
    before_removal(path);
    Result<void> removed = FileSystemWrapper::remove_directory(path);
    after_removal(path);
    return removed;
  }
};

// Someone races the removal of an empty folder at the lock's name: a folder filled just before it
// goes stays whole and is named; one made again after every removal ends the acquisition rather
// than retrying without end.
TEST_F(OperationLockTest, AFolderRacedAtTheLockFilesNameIsNeverEmptiedAndEndsTheAcquisition) {
  const std::string lock(kUpdateLockPath);
  temp.make_folder(lock);
  ContestedFolderRemoval files(temp.files());
  testing::MachineWithFiles machine(temp.machine(), files);

  files.before_removal = [&](const WinPath&) { temp.write(lock + "\\late.txt", "late"); };
  auto filled = acquire_operation_lock(machine, WinPath(lock));
  ASSERT_FALSE(filled.ok());
  EXPECT_EQ(filled.error().text(), "Could not take the operation lock " + lock +
                                       ": a folder that is not empty stands at its name");
  EXPECT_EQ(temp.read(lock + "\\late.txt"), "late");
  ASSERT_TRUE(temp.files().remove_file(WinPath(lock + "\\late.txt")).ok());

  int removals = 0;
  files.before_removal = [](const WinPath&) {};
  files.after_removal = [&](const WinPath& path) {
    ++removals;
    (void)temp.files().create_directory(path);
  };
  auto replanted = acquire_operation_lock(machine, WinPath(lock));
  ASSERT_FALSE(replanted.ok());
  EXPECT_EQ(replanted.error().text(),
            "Could not take the operation lock " + lock +
                ": what stands at its name came back every time it was removed");
  EXPECT_GT(removals, 1);
  EXPECT_TRUE(temp.exists(lock));
}

}  // namespace
}  // namespace rovendal
