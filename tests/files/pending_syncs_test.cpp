#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "files/pending_syncs.h"
#include "platform/file_system_wrapper.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

// What happened to the files handed over, in order: "sync N", "close N"; flushing the files
// named in `failing` fails.
struct Journal {
  std::vector<std::string> events;
  std::set<int> failing;
};

// A real file of the temporary machine that notes its flushes and closes in a journal.
class JournaledFile : public platform::FileWrapper {
 public:
  JournaledFile(std::unique_ptr<platform::File> real, int number, Journal& journal)
      : FileWrapper(std::move(real)), number_(number), journal_(journal) {}
  Result<void> sync() override {
    journal_.events.push_back("sync " + std::to_string(number_));
    if (journal_.failing.contains(number_))
      return Error::io(5, "Input/output error");
    return FileWrapper::sync();
  }
  Result<void> close() override {
    journal_.events.push_back("close " + std::to_string(number_));
    return FileWrapper::close();
  }

 private:
  int number_;
  Journal& journal_;
};

class PendingSyncsTest : public ::testing::Test {
 protected:
  std::unique_ptr<platform::File> written(int number) {
    const WinPath path("C:\\staged\\" + std::to_string(number) + ".bin");
    (void)temp_.files().create_directories(*path.parent());
    auto file = temp_.files().open(path, platform::OpenMode::create_or_truncate);
    EXPECT_TRUE(file.ok());
    EXPECT_TRUE((*file)->write_all("content " + std::to_string(number)).ok());
    return std::make_unique<JournaledFile>(std::move(file).value(), number, journal_);
  }
  std::vector<std::string> events(std::initializer_list<const char*> expected) {
    return {expected.begin(), expected.end()};
  }

  test_support::TempMachine temp_;
  Journal journal_;
};

TEST_F(PendingSyncsTest, FlushesAndClosesEachFileInTurnWhenAsked) {
  PendingSyncs syncs;
  ASSERT_TRUE(syncs.add(written(1)).ok());
  ASSERT_TRUE(syncs.add(written(2)).ok());
  EXPECT_TRUE(journal_.events.empty());  // nothing waits for the disk while files are written
  ASSERT_TRUE(syncs.sync_all().ok());
  EXPECT_EQ(journal_.events, events({"sync 1", "close 1", "sync 2", "close 2"}));
  EXPECT_EQ(temp_.read("C:\\staged\\2.bin"), "content 2");
}

TEST_F(PendingSyncsTest, HoldsNoMoreThanItsLimitOpen) {
  PendingSyncs syncs(2);
  for (int number = 1; number <= 3; ++number)
    ASSERT_TRUE(syncs.add(written(number)).ok());
  EXPECT_EQ(journal_.events, events({"sync 1", "close 1", "sync 2", "close 2"}));
  ASSERT_TRUE(syncs.sync_all().ok());
  EXPECT_EQ(journal_.events.back(), "close 3");
}

// A failed flush is answered (by sync_all, or by the add that had to flush), every file is closed
// all the same, and the failure is not answered twice.
TEST_F(PendingSyncsTest, AFailedFlushIsAnsweredOnceAndEveryFileIsClosed) {
  journal_.failing = {1};
  PendingSyncs syncs(2);
  ASSERT_TRUE(syncs.add(written(1)).ok());
  ASSERT_TRUE(syncs.add(written(2)).ok());
  Result<void> added = syncs.add(written(3));
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().text(), "Input/output error (os error 5)");
  EXPECT_EQ(journal_.events, events({"sync 1", "close 1", "sync 2", "close 2", "close 3"}));
  EXPECT_TRUE(syncs.sync_all().ok());

  journal_.events.clear();
  journal_.failing = {4};
  ASSERT_TRUE(syncs.add(written(4)).ok());
  Result<void> synced = syncs.sync_all();
  ASSERT_FALSE(synced.ok());
  EXPECT_EQ(journal_.events, events({"sync 4", "close 4"}));
}

TEST_F(PendingSyncsTest, AbandonedFilesAreClosedUnflushed) {
  {
    PendingSyncs syncs;
    ASSERT_TRUE(syncs.add(written(1)).ok());
    syncs.abandon();
    EXPECT_EQ(journal_.events, events({"close 1"}));
    ASSERT_TRUE(syncs.add(written(2)).ok());
  }  // going out of scope abandons too
  EXPECT_EQ(journal_.events, events({"close 1", "close 2"}));
}

}  // namespace
}  // namespace rovendal
