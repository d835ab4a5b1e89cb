/*
 * Drives BlockReader over temporary files of chosen sizes and records each block's size and bytes
 * from next() until it reports no more or fails. A FileWrapper subclass fails one chosen read with
 * an I/O error, so a test can see which blocks still arrive before the failure. Every size is also
 * run a second time with the cache bypassed.
 */
#include <gtest/gtest.h>

#include "files/block_reader.h"
#include "platform/file_system_wrapper.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

const std::string kPath = "C:\\Rovendal\\downloads\\file.bin";
constexpr std::size_t kBlock = 4096;

// Each byte depends on its position and on its block index, so a block that is dropped, repeated
// or shifted by whole blocks changes the joined result. Values stay in 0..252.
std::string bytes_of(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + i / kBlock) % 253);
  return bytes;
}

// A file whose Nth read fails.
class FailingRead final : public platform::FileWrapper {
 public:
  FailingRead(std::unique_ptr<platform::File> real, int failing)
      : FileWrapper(std::move(real)), failing_(failing) {}
  Result<std::size_t> read(std::span<std::byte> buffer) override {
    // Counts every read call from 1, so a failing value of 0 never matches and no read fails.
    if (++reads_ == failing_)
      return Error::io(5, "Input/output error");
    return FileWrapper::read(buffer);
  }

 private:
  int failing_;
  int reads_ = 0;
};

// What a reader gave: the blocks' sizes and bytes in turn, and the failure it ended with.
struct ReaderRun {
  std::vector<std::size_t> sizes;
  std::string bytes;
  std::optional<Error> failure;
};

ReaderRun read_blocks(std::size_t size, int failing_read = 0, bool uncached = false) {
  test_support::TempMachine temp;
  temp.write(kPath, bytes_of(size));
  auto opened = temp.files().open(WinPath(kPath), platform::OpenMode::read);
  EXPECT_TRUE(opened.ok());
  ReaderRun run;
  if (!opened.ok())
    return run;
  FailingRead file(std::move(opened).value(), failing_read);
  if (uncached)
    file.bypass_cache();
  auto reader = BlockReader::start(file, kBlock);
  EXPECT_TRUE(reader.ok());
  ByteBuffer block;
  for (;;) {
    Result<bool> more = (*reader)->next(block);
    if (!more.ok()) {
      run.failure = std::move(more).error();
      // A failure is answered again, never a block after it.
      EXPECT_FALSE((*reader)->next(block).ok());
      break;
    }
    // A false result with no error marks the end of the file.
    if (!*more)
      break;
    run.sizes.push_back(block.size());
    run.bytes.append(block.view());
  }
  return run;
}

TEST(BlockReaderTest, BlocksJoinedAreTheFileAndAllButTheLastAreWhole) {
  for (const bool uncached : {false, true}) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, 9 * kBlock + 7}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, uncached " << uncached);
      const ReaderRun run = read_blocks(size, 0, uncached);
      EXPECT_FALSE(run.failure);
      EXPECT_TRUE(run.bytes == bytes_of(size));
      // The last block, which may be short or the only one, is left unchecked; for 9·4096 + 7
      // bytes that block is the 7-byte tail.
      for (std::size_t index = 0; index + 1 < run.sizes.size(); ++index)
        EXPECT_EQ(run.sizes[index], kBlock);
    }
  }
}

// The blocks read before a failing read still come, in order; then the failure.
TEST(BlockReaderTest, AFailedReadIsAnsweredAfterTheBlocksBeforeIt) {
  // With the third read failing, the two reads before it give two whole blocks and nothing follows
  // them but the error.
  const ReaderRun run = read_blocks(9 * kBlock, 3);
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->text(), "Input/output error (os error 5)");
  EXPECT_EQ(run.sizes, (std::vector<std::size_t>{kBlock, kBlock}));
  EXPECT_TRUE(run.bytes == bytes_of(2 * kBlock));
}

}  // namespace
}  // namespace rovendal
