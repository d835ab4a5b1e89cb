#include <gtest/gtest.h>

#include "files/batch_writer.h"
#include "files/hooked_file_system.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

const std::string kPath = "C:\\Rovendal\\downloads\\file.bin";

// Batches of different bytes and sizes, by default more of them than the writer queues at once.
std::vector<std::string> batches(int count = 40) {
  std::vector<std::string> all;
  for (int index = 0; index < count; ++index)
    all.push_back(std::string(1000 + index * 37, static_cast<char>('a' + index % 26)));
  return all;
}

// Writes every batch of batches() to kPath through a writer whose Nth write fails (0: none);
// answers the first failure, from write() or finish(), and what the writer saw.
struct WriterRun {
  std::optional<Error> failure;
  std::string inspected;
  std::string file;
};

WriterRun write_batches(int failing_write, int count = 40) {
  test_support::TempMachine temp;
  temp.write(kPath, "earlier content");
  testing::HookedFileSystem files(temp.files());
  files.fail_nth_write = failing_write;
  WriterRun run;
  auto target = files.open(WinPath(kPath), platform::OpenMode::create_or_truncate);
  EXPECT_TRUE(target.ok());
  if (!target.ok())
    return run;
  {
    auto writer =
        BatchWriter::start(**target, [&run](std::string_view batch) { run.inspected += batch; });
    EXPECT_TRUE(writer.ok());
    if (!writer.ok())
      return run;
    for (const std::string& bytes : batches(count)) {
      ByteBuffer batch;
      batch.append(bytes);
      auto queued = (*writer)->write(batch);
      if (!queued.ok()) {
        run.failure = std::move(queued).error();
        break;
      }
      EXPECT_TRUE(batch.empty());
    }
    auto finished = (*writer)->finish();
    if (!run.failure && !finished.ok())
      run.failure = std::move(finished).error();
  }
  EXPECT_TRUE((*target)->close().ok());
  run.file = temp.read(kPath).value_or("(missing)");
  return run;
}

TEST(BatchWriterTest, WritesEveryBatchInOrderAndShowsEachOneFirst) {
  const WriterRun run = write_batches(0);
  std::string expected;
  for (const std::string& batch : batches())
    expected += batch;
  EXPECT_FALSE(run.failure) << run.failure->full_text();
  EXPECT_EQ(run.file, expected);
  EXPECT_EQ(run.inspected, expected);
}

// A failed write is answered by a later write or by finish, with the write's own error, and
// nothing after it reaches the file.
TEST(BatchWriterTest, AFailedWriteIsAnsweredAndStopsTheWriting) {
  for (int failing = 1; failing <= 40; failing += 13) {
    const WriterRun run = write_batches(failing);
    std::string before;
    for (int index = 0; index + 1 < failing; ++index)
      before += batches()[index];
    ASSERT_TRUE(run.failure) << "write " << failing;
    EXPECT_EQ(run.failure->text(), "No space left on device (os error 28)") << "write " << failing;
    EXPECT_EQ(run.file, before) << "write " << failing;
  }
}

// A file of one batch is written without a thread of the writer's own, a file of two starts one:
// either way every byte arrives, once, and a failure is answered.
TEST(BatchWriterTest, FewBatchesAreWrittenAndFailuresAnswered) {
  const struct {
    int count;
    int failing;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {1, 1}, {2, 1}, {2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " batches, failing write " << c.failing);
    const WriterRun run = write_batches(c.failing, c.count);
    std::string expected;
    for (int index = 0; index < c.count && index + 1 != c.failing; ++index)
      expected += batches(c.count)[static_cast<std::size_t>(index)];
    EXPECT_EQ(run.failure.has_value(), c.failing != 0);
    EXPECT_EQ(run.file, expected);
    if (c.failing == 0) {
      EXPECT_EQ(run.inspected, expected);
    }
  }
}

}  // namespace
}  // namespace rovendal
