/*
 * Tests apply_file_transaction, which replaces a list of destinations with new bytes, checked
 * copies or removals, all together or not at all. It uses stage files and backups named beside
 * each destination with .rovendal-stage- and .rovendal-backup-. HookedMachine routes every call
 * through a HookedFileSystem, so a test can fail the nth write, flush or rename, refuse metadata,
 * plant a link or block a move. Each test then reads the real files through temp to see the old or
 * new state and any side file left. The last test runs the helper program, kills it at named
 * points, and checks that the next transaction repairs what it left.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>

#include "files/file_transaction.h"
#include "files/hooked_file_system.h"
#include "files/transaction_scenario.h"
#include "support/child_process.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

// Path of the helper program, given by the build; the crash test runs it as a child process.
const std::string kHelper = ROVENDAL_FILES_TEST_HELPER;
// The folders the scenario writes into, searched for side files after each run.
const std::vector<std::string> kScenarioFolders = {"C:\\Rovendal",
                                                   "C:\\Games\\ETS2\\bin\\win_x64\\plugins"};

Result<void> allow_every_folder(const WinPath&) {
  return success();
}

// A temp machine whose file system a test can step into.
struct HookedMachine {
  test_support::TempMachine temp;
  testing::HookedFileSystem files{temp.files()};
  testing::MachineWithFiles machine{temp.machine(), files};

  Result<void> apply(std::vector<FileReplacement> replacements,
                     const ParentCheck& check = allow_every_folder) {
    return apply_file_transaction(machine, std::move(replacements), check);
  }

  // Names in `folder` that a transaction keeps beside its destinations.
  std::vector<std::string> side_files(const std::string& folder) {
    std::vector<std::string> found;
    // Reads the real folder through temp, past any hook; a folder that cannot be listed, such as a
    // missing one, has no side files.
    auto names = temp.files().list_directory(WinPath(folder));
    if (!names.ok())
      return found;
    for (const std::string& name : *names) {
      if (name.find(".rovendal-stage-") != std::string::npos ||
          name.find(".rovendal-backup-") != std::string::npos) {
        found.push_back(name);
      }
    }
    return found;
  }

  void expect_no_side_files(const std::string& context) {
    for (const std::string& folder : kScenarioFolders) {
      EXPECT_EQ(side_files(folder), std::vector<std::string>()) << context << " in " << folder;
    }
  }

  void expect_scenario(bool new_state, const std::string& context) {
    for (const testing::ScenarioFile& file : testing::scenario_files()) {
      // Contents are optional, so a nullopt expectation is met only by an absent file, which is
      // how a removal's new state shows.
      EXPECT_EQ(temp.read(file.path), new_state ? file.new_content : file.old_content)
          << context << ": " << file.path;
    }
  }
};

FileReplacement write(const std::string& path, const std::string& content) {
  return {WinPath(path), FileContent::bytes(content)};
}

TEST(FileTransactionTest, AnEmptyListTouchesNothing) {
  HookedMachine m;
  // An empty list must return before any metadata query or open.
  ASSERT_TRUE(m.apply({}).ok());
  EXPECT_TRUE(m.files.metadata_calls.empty());
  EXPECT_TRUE(m.files.opened.empty());
}

TEST(FileTransactionTest, AppliesEveryKindOfEntryAndLeavesNoSideFiles) {
  HookedMachine m;
  ASSERT_TRUE(testing::seed_scenario(m.temp.files()).ok());
  const Result<void> applied = m.apply(testing::scenario_replacements());
  ASSERT_TRUE(applied.ok()) << applied.error().full_text();
  m.expect_scenario(true, "applied");
  m.expect_no_side_files("applied");
  // The checked copy leaves its source in place.
  EXPECT_EQ(m.temp.read(testing::kScenarioCopySource), "new plugin");
}

TEST(FileTransactionTest, RemovingWhatIsNotThereChangesNothing) {
  HookedMachine m;
  m.temp.make_folder("C:\\Rovendal");
  const Result<void> applied =
      m.apply({{WinPath("C:\\Rovendal\\gone.txt"), FileContent::remove()},
               {WinPath("C:\\Nowhere\\deeper\\gone.txt"), FileContent::remove()}});
  ASSERT_TRUE(applied.ok()) << applied.error().full_text();
  // No folder is created for the missing parent of a removal.
  EXPECT_FALSE(m.temp.exists("C:\\Nowhere"));
}

TEST(FileTransactionTest, TheNthWriteFlushOrRenameFailingLeavesEveryDestinationAsItWas) {
  const struct {
    const char* step;
    // A pointer to the HookedFileSystem counter that makes the nth such call fail.
    int testing::HookedFileSystem::*failing;
  } steps[] = {{"write ", &testing::HookedFileSystem::fail_nth_write},
               {"flush ", &testing::HookedFileSystem::fail_nth_sync},
               {"rename ", &testing::HookedFileSystem::fail_nth_rename}};
  for (const auto& step : steps) {
    // n rises until the transaction makes fewer than n such calls and succeeds. Each run that
    // fails must report the injected error, keep every old content and leave no side file, and 50
    // bounds the loop.
    for (int n = 1;; ++n) {
      HookedMachine m;
      ASSERT_TRUE(testing::seed_scenario(m.temp.files()).ok());
      m.files.*step.failing = n;
      const Result<void> applied = m.apply(testing::scenario_replacements());
      const std::string context = step.step + std::to_string(n);
      if (applied.ok()) {
        // Every step before this one has been made to fail once.
        m.expect_scenario(true, context);
        break;
      }
      EXPECT_EQ(applied.error().text(), "No space left on device (os error 28)") << context;
      m.expect_scenario(false, context);
      m.expect_no_side_files(context);
      ASSERT_LT(n, 50) << "the transaction never succeeds";
    }
  }
}

TEST(FileTransactionTest, AFolderThatTheParentCheckRefusesStopsEverything) {
  HookedMachine m;
  ASSERT_TRUE(testing::seed_scenario(m.temp.files()).ok());
  // Refuses any folder whose path ends in plugins; C:\Rovendal is allowed, yet none of its files
  // may change either.
  const ParentCheck refuse_plugins = [](const WinPath& folder) -> Result<void> {
    if (folder.text().ends_with("plugins"))
      return Error("Refusing the plugin folder");
    return success();
  };
  const Result<void> applied = m.apply(testing::scenario_replacements(), refuse_plugins);
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error().text(), "Refusing the plugin folder");
  m.expect_scenario(false, "refused");
  m.expect_no_side_files("refused");

  // A removal is checked too: its folder may be reached through a link as well.
  const Result<void> removal = m.apply(
      {{WinPath("C:\\Games\\ETS2\\bin\\win_x64\\plugins\\Rovendal.dll"), FileContent::remove()}},
      refuse_plugins);
  // A refused removal leaves the file where it is.
  ASSERT_FALSE(removal.ok());
  EXPECT_EQ(m.temp.read("C:\\Games\\ETS2\\bin\\win_x64\\plugins\\Rovendal.dll"), "old plugin");
}

TEST(FileTransactionTest, LeftoversOfAnInterruptedTransactionAreRepairedFirst) {
  HookedMachine m;
  // The leftover names carry a process number and index of another run. Repair of the folder must
  // handle them before this run's new entry is written.
  m.temp.write("C:\\Rovendal\\Rovendal.dll.rovendal-backup-4242-0", "old dll");  // file missing
  m.temp.write("C:\\Rovendal\\config.json", "current config");
  m.temp.write("C:\\Rovendal\\config.json.rovendal-backup-4242-1", "older config");
  m.temp.write("C:\\Rovendal\\readme.txt.rovendal-stage-77-3", "half");
  m.temp.write("C:\\Rovendal\\unrelated.txt", "keep");
  const Result<void> applied = m.apply({write("C:\\Rovendal\\new.txt", "new")});
  ASSERT_TRUE(applied.ok()) << applied.error().full_text();
  // A backup whose file is missing is moved back; a backup whose file exists is dropped and the
  // current file kept; the stage file goes.
  EXPECT_EQ(m.temp.read("C:\\Rovendal\\Rovendal.dll"), "old dll");
  EXPECT_EQ(m.temp.read("C:\\Rovendal\\config.json"), "current config");
  EXPECT_EQ(m.temp.read("C:\\Rovendal\\unrelated.txt"), "keep");
  EXPECT_EQ(m.temp.read("C:\\Rovendal\\new.txt"), "new");
  m.expect_no_side_files("repaired");
}

// Only "missing" means missing: a backed-up file or a destination that cannot be examined is
// never overwritten or replaced without a backup.
TEST(FileTransactionTest, AnEntryThatCannotBeExaminedFailsTheTransaction) {
  struct Case {
    const char* unreadable;
    bool leftover_backup;
  };
  // In the first case the leftover a.txt backup cannot be checked against its file; in the second
  // the destination itself cannot be examined. Both fail with the injected error and change
  // nothing.
  for (const Case& c :
       {Case{"C:\\Rovendal\\a.txt", true}, Case{"C:\\Rovendal\\Rovendal.dll", false}}) {
    HookedMachine m;
    m.temp.write("C:\\Rovendal\\Rovendal.dll", "old dll");
    if (c.leftover_backup)
      m.temp.write("C:\\Rovendal\\a.txt.rovendal-backup-4242-0", "backup");
    // Returning nullopt passes the query to the real file system; only the chosen path gets an
    // access-denied error.
    m.files.on_metadata = [&](const WinPath& path,
                              bool) -> std::optional<Result<platform::Metadata>> {
      if (path.text() != c.unreadable)
        return std::nullopt;
      return Result<platform::Metadata>(Error::io(5, "Access is denied."));
    };
    const Result<void> applied = m.apply({write("C:\\Rovendal\\Rovendal.dll", "new dll")});
    ASSERT_FALSE(applied.ok()) << c.unreadable;
    EXPECT_EQ(applied.error().text(), "Access is denied. (os error 5)");
    EXPECT_EQ(m.temp.read("C:\\Rovendal\\Rovendal.dll"), "old dll");
    EXPECT_FALSE(m.temp.exists("C:\\Rovendal\\a.txt"));
    // With a.txt unreadable its backup stays as it was, since repair cannot tell whether a.txt is
    // missing.
    if (c.leftover_backup) {
      EXPECT_EQ(m.temp.read("C:\\Rovendal\\a.txt.rovendal-backup-4242-0"), "backup");
    } else {
      m.expect_no_side_files(c.unreadable);
    }
  }
}

// Repairing a folder a second time would delete the stage files just written there.
TEST(FileTransactionTest, OneFolderSpelledTwoWaysIsRepairedOnce) {
  HookedMachine m;
  m.temp.make_folder("C:\\Rovendal");
  const Result<void> applied =
      m.apply({write("C:\\Rovendal\\a.txt", "a"), write("c:/ROVENDAL/b.txt", "b"),
               write("C:\\Rovendal\\.\\c.txt", "c")});
  ASSERT_TRUE(applied.ok()) << applied.error().full_text();
  EXPECT_EQ(m.temp.read("C:\\Rovendal\\a.txt"), "a");
  EXPECT_EQ(m.temp.read("C:\\Rovendal\\b.txt"), "b");
  EXPECT_EQ(m.temp.read("C:\\Rovendal\\c.txt"), "c");
}

TEST(FileTransactionTest, StageFilesAreNeverWrittenThroughAPlantedLink) {
  HookedMachine m;
  m.temp.write("C:\\Windows\\victim.dll", "system file");
  // On every create_new open the hook makes the opened path a link to victim.dll, and the
  // transaction must fail rather than write through it.
  m.files.on_open = [&](const WinPath& path, platform::OpenMode mode) {
    if (mode == platform::OpenMode::create_new) {
      (void)m.temp.files().create_link(WinPath("C:\\Windows\\victim.dll"), path, false);
    }
  };
  const Result<void> applied = m.apply({write("C:\\Rovendal\\Rovendal.dll", "payload")});
  ASSERT_FALSE(applied.ok());
  // The linked file keeps its bytes and no destination appears.
  EXPECT_EQ(m.temp.read("C:\\Windows\\victim.dll"), "system file");
  EXPECT_FALSE(m.temp.exists("C:\\Rovendal\\Rovendal.dll"));
}

TEST(FileTransactionTest, NamesStageFilesByNameProcessAndIndex) {
  HookedMachine m;
  const std::string pid = std::to_string(::getpid());
  const Result<void> applied = m.apply({{WinPath("C:\\Rovendal\\old.txt"), FileContent::remove()},
                                        write("C:\\Rovendal\\bad\xFFname.txt", "x"),
                                        write("C:\\Rovendal\\a.txt", "a")});
  ASSERT_TRUE(applied.ok()) << applied.error().full_text();
  // The removal has index 0 and opens no stage file. The name with byte 0xFF is staged as file
  // with index 1, yet its content lands under the original name.
  const std::vector<std::string> expected = {
      "C:\\Rovendal\\file.rovendal-stage-" + pid + "-1",
      "C:\\Rovendal\\a.txt.rovendal-stage-" + pid + "-2",
  };
  EXPECT_EQ(m.files.opened, expected);
  EXPECT_EQ(m.temp.read("C:\\Rovendal\\bad\xFFname.txt"), "x");
}

// A name at the length limit leaves no room for the usual side names: it is staged under a short
// name, and its backup keeps the name inside a short-named side folder.
TEST(FileTransactionTest, NamesAtTheLengthLimitGetShortSideNames) {
  HookedMachine m;
  const std::string pid = std::to_string(::getpid());
  // 255 leaves no room for a side suffix, and 240 characters plus .rovendal-stage-, which is 16
  // characters, already pass 255 as well.
  const std::string replaced = "C:\\Rovendal\\" + std::string(255, 'a');
  const std::string removed = "C:\\Rovendal\\" + std::string(255, 'b');
  const std::string added = "C:\\Rovendal\\" + std::string(240, 'c');
  m.temp.write(replaced, "old a");
  m.temp.write(removed, "old b");
  const Result<void> applied = m.apply(
      {write(replaced, "new a"), {WinPath(removed), FileContent::remove()}, write(added, "new c")});
  ASSERT_TRUE(applied.ok()) << applied.error().full_text();
  EXPECT_EQ(m.temp.read(replaced), "new a");
  EXPECT_FALSE(m.temp.exists(removed));
  EXPECT_EQ(m.temp.read(added), "new c");
  for (const std::string& opened : m.files.opened)
    EXPECT_LE(WinPath(opened).file_name()->size(), 255u) << opened;
  // The first entry is staged under the short name, with only the process and index 0.
  EXPECT_EQ(m.files.opened.front(), "C:\\Rovendal\\.rovendal-stage-" + pid + "-0");
  m.expect_no_side_files("applied");
}

// The backup of a long name, left by a run that was cut off, goes back under its name when that
// name is missing, and is deleted when it is there.
TEST(FileTransactionTest, LeftoverBackupsOfLongNamesAreRepaired) {
  HookedMachine m;
  const std::string missing = std::string(255, 'm');
  const std::string present = std::string(255, 'p');
  // A long name's backup is a folder named .rovendal-backup- with process and index, holding the
  // file under its own name.
  m.temp.write("C:\\Rovendal\\.rovendal-backup-4242-0\\" + missing, "old m");
  m.temp.write("C:\\Rovendal\\" + present, "current p");
  m.temp.write("C:\\Rovendal\\.rovendal-backup-4242-1\\" + present, "older p");
  // An empty backup folder must go too, or side_files would still find it.
  m.temp.make_folder("C:\\Rovendal\\.rovendal-backup-4242-2");
  const Result<void> applied = m.apply({write("C:\\Rovendal\\new.txt", "new")});
  ASSERT_TRUE(applied.ok()) << applied.error().full_text();
  EXPECT_EQ(m.temp.read("C:\\Rovendal\\" + missing), "old m");
  EXPECT_EQ(m.temp.read("C:\\Rovendal\\" + present), "current p");
  m.expect_no_side_files("repaired");
}

TEST(FileTransactionTest, ADriveRootIsNoDestination) {
  HookedMachine m;
  const Result<void> applied = m.apply({write("C:\\", "x")});
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error().text(), "Invalid install path: C:\\");
}

// The swap of one scenario entry fails (its stage file cannot be moved in, or, for a removal, the
// file cannot be moved aside), and some earlier entries can be neither put back nor deleted. Every
// other entry is still undone, and the failure says that the undo is incomplete and where.
TEST(FileTransactionTest, AnUndoThatCannotPutEverythingBackSaysSo) {
  struct Case {
    // failing is the scenario index whose swap fails; stuck lists indices whose backups cannot be
    // moved back and whose files cannot be removed.
    std::size_t failing;
    std::vector<std::size_t> stuck;
  };
  const std::vector<testing::ScenarioFile> scenario = testing::scenario_files();
  for (const Case& c : {Case{1, {0}}, Case{2, {1}}, Case{2, {0, 1}}, Case{3, {2}}, Case{4, {3}},
                        Case{4, {0, 2}}, Case{4, {0, 1, 2, 3}}}) {
    std::string context = "swap " + std::to_string(c.failing) + " fails, stuck:";
    for (const std::size_t index : c.stuck)
      context += " " + std::to_string(index);
    const auto is_stuck = [&](const WinPath& path) {
      for (const std::size_t index : c.stuck) {
        if (path.text() == scenario[index].path)
          return true;
      }
      return false;
    };
    const std::string failing = scenario[c.failing].path;
    const Error in_use = Error::io(32, "The file is in use by another process.");

    HookedMachine m;
    ASSERT_TRUE(testing::seed_scenario(m.temp.files()).ok());
    // Blocks three moves: the stage file onto the failing destination, that destination aside, and
    // a backup back over a stuck path.
    m.files.on_rename = [&](const WinPath& from, const WinPath& to) -> std::optional<Error> {
      const bool moving_in =
          to.text() == failing && from.text().find(".rovendal-stage-") != std::string::npos;
      const bool putting_back =
          is_stuck(to) && from.text().find(".rovendal-backup-") != std::string::npos;
      if (moving_in || from.text() == failing || putting_back)
        return in_use;
      return std::nullopt;
    };
    // A stuck file cannot be deleted either, so the undo has no way to restore it.
    m.files.on_remove_file = [&](const WinPath& path) -> std::optional<Error> {
      if (is_stuck(path))
        return in_use;
      return std::nullopt;
    };
    const Result<void> applied = m.apply(testing::scenario_replacements());
    ASSERT_FALSE(applied.ok()) << context;
    // The error keeps the text of the swap failure and adds the undo_incomplete kind; its full
    // text must name each stuck path and no other.
    EXPECT_EQ(applied.error().text(), in_use.text()) << context;
    EXPECT_TRUE(applied.error().has_kind(ErrorKind::undo_incomplete)) << context;
    const std::string full = applied.error().full_text();
    for (std::size_t index = 0; index < scenario.size(); ++index) {
      const testing::ScenarioFile& file = scenario[index];
      const bool stuck = std::find(c.stuck.begin(), c.stuck.end(), index) != c.stuck.end();
      EXPECT_EQ(full.find("Could not undo the file replacement: " + file.path) != std::string::npos,
                stuck)
          << context << ": " << full;
      // Stuck entries were already swapped and keep their new content; every other entry is back
      // to old.
      EXPECT_EQ(m.temp.read(file.path), stuck ? file.new_content : file.old_content)
          << context << ": " << file.path;
    }
    // Backups of stuck entries may stay, but no stage file may.
    for (const std::string& folder : kScenarioFolders) {
      for (const std::string& name : m.side_files(folder))
        EXPECT_EQ(name.find(".rovendal-stage-"), std::string::npos) << context << ": " << name;
    }
  }
}

// Every step of a transaction, killed there in a real process: each destination holds its old or
// its new content, and the next transaction in those folders leaves no stage or backup file.
TEST(FileTransactionCrashTest, AKillAtAnyStepLeavesOldOrNewAndTheNextRunCleansUp) {
  // Each crash point is paired with the number of passes tried. The child is killed at each pass
  // in turn, named as point:pass in ROVENDAL_CRASH_AT.
  const std::pair<const char*, int> crash_points[] = {
      {"replace.after_repair", 2},         {"replace.after_stage_file", 4},
      {"replace.after_stage", 1},          {"replace.after_backup", 4},
      {"replace.after_swap", 4},           {"replace.after_swaps", 1},
      {"replace.after_backup_removed", 4}, {"replace.repair_after_restore", 1},
  };
  for (const auto& [point, passes] : crash_points) {
    for (int pass = 1; pass <= passes; ++pass) {
      const std::string crash_at = std::string(point) + ":" + std::to_string(pass);
      HookedMachine m;
      ASSERT_TRUE(testing::seed_scenario(m.temp.files()).ok());
      if (std::string_view(point) == "replace.repair_after_restore") {
        // An earlier run was killed with the dll moved aside; this one puts it back first.
        ASSERT_TRUE(m.temp.files()
                        .rename(WinPath("C:\\Rovendal\\Rovendal.dll"),
                                WinPath("C:\\Rovendal\\Rovendal.dll.rovendal-backup-4242-0"))
                        .ok());
      }
      test_support::ChildProcess child(kHelper, {"transaction", m.temp.root()},
                                       {{"ROVENDAL_CRASH_AT", crash_at}});
      // Empty output counts as the helper being killed at the point; any printed line fails the
      // check as the point never being reached.
      ASSERT_EQ(child.read_line(), "") << crash_at << " was never reached";
      // A killed child must not report a normal exit with status 0.
      EXPECT_FALSE(child.exited_normally_with(0)) << crash_at;

      std::map<std::string, std::optional<std::string>> after_crash;
      for (const testing::ScenarioFile& file : testing::scenario_files()) {
        const std::optional<std::string> content = m.temp.read(file.path);
        EXPECT_TRUE(content == file.old_content || content == file.new_content)
            << crash_at << ": " << file.path << " holds " << content.value_or("(nothing)");
        after_crash[file.path] = content;
      }

      // One new file in each scenario folder makes the next run repair both folders.
      const Result<void> next = m.apply({write("C:\\Rovendal\\marker.txt", "next run"),
                                         write(kScenarioFolders[1] + "\\marker.txt", "next run")});
      ASSERT_TRUE(next.ok()) << crash_at << ": " << next.error().full_text();
      m.expect_no_side_files(crash_at);
      // A removal cut short after moving the file aside gets it back: old or new, still.
      for (const testing::ScenarioFile& file : testing::scenario_files()) {
        const std::optional<std::string> content = m.temp.read(file.path);
        // Content must match what the crash left, except that a removal cut short may have its old
        // file put back.
        EXPECT_TRUE(content == after_crash[file.path] ||
                    (file.new_content == std::nullopt && content == file.old_content))
            << crash_at << ": " << file.path;
      }
    }
  }
}

}  // namespace
}  // namespace rovendal
