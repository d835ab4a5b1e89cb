/*
 * Checks sha256_file_exact_size, which hashes a file only when its size equals the expected one.
 * It refuses before opening when the size, the kind of entry or kMaxHashedFileSize rules the file
 * out. It reports a missing file as not_found and refuses a file whose size changes between reads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/sha256.h"
#include "files/file_digest.h"
#include "files/hooked_file_system.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

class FileDigestTest : public ::testing::Test {
 protected:
  test_support::TempMachine temp;
};

TEST_F(FileDigestTest, DigestsFilesOfExactlyTheExpectedSize) {
  // Longer than one read, and not a multiple of any block size.
  std::string big(3 * 1024 * 1024 + 5, '\0');
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 31 % 251);
  temp.write("C:\\Dl\\big.bin", big);
  temp.write("C:\\Dl\\empty.bin", "");
  // A link to big.bin must digest to the same bytes as the file itself.
  temp.link("C:\\Dl\\big.bin", "C:\\Dl\\link.bin", false);
  const std::pair<const char*, const std::string*> cases[] = {{"C:\\Dl\\big.bin", &big},
                                                              {"C:\\Dl\\link.bin", &big}};
  for (const auto& [path, content] : cases) {
    auto digest = sha256_file_exact_size(temp.files(), WinPath(path), content->size());
    ASSERT_TRUE(digest.ok()) << path << ": " << digest.error().text();
    EXPECT_EQ(*digest, sha256_hex(*content)) << path;
  }
  auto empty = sha256_file_exact_size(temp.files(), WinPath("C:\\Dl\\empty.bin"), 0);
  ASSERT_TRUE(empty.ok());
  // A fixed hex digest for zero bytes, so the empty case does not depend on sha256_hex.
  EXPECT_EQ(*empty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(FileDigestTest, RefusesBeforeOpeningWhatCannotMatch) {
  temp.write("C:\\Dl\\four.bin", "1234");
  temp.make_folder("C:\\Dl\\folder");
  struct Case {
    const char* path;
    std::uint64_t expected;
  };
  // Four bytes checked against 5 and 3, an expected size above the limit, and a folder; each must
  // fail with the size-mismatch text.
  const Case cases[] = {
      {"C:\\Dl\\four.bin", 5},
      {"C:\\Dl\\four.bin", 3},
      {"C:\\Dl\\four.bin", kMaxHashedFileSize + 1},
      {"C:\\Dl\\folder", 0},
  };
  for (const Case& c : cases) {
    // A fresh hooked file system per case, so opened records only that case's opens.
    testing::HookedFileSystem files(temp.files());
    // The file is grown to exactly the expected size, so only the limit can refuse it. This comes
    // after the two cases that need the file at four bytes, and the error text is still the size
    // mismatch.
    if (c.expected == kMaxHashedFileSize + 1) {
      // A file of exactly that size, without writing it.
      std::filesystem::resize_file(temp.host(c.path), kMaxHashedFileSize + 1);
    }
    auto digest = sha256_file_exact_size(files, WinPath(c.path), c.expected);
    ASSERT_FALSE(digest.ok()) << c.path << " " << c.expected;
    EXPECT_EQ(digest.error().text(), std::string("File size mismatch: ") + c.path);
    // No open at all: the refusal comes from the size known before the file is opened.
    EXPECT_TRUE(files.opened.empty()) << c.path << " " << c.expected;
  }
  auto missing = sha256_file_exact_size(temp.files(), WinPath("C:\\Dl\\none.bin"), 0);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::not_found);
}

TEST_F(FileDigestTest, FileChangingWhileReadIsRefused) {
  const std::string content(2 * 1024 * 1024, 'a');
  struct Case {
    bool grow;
    const char* expected;
  };
  const Case cases[] = {
      {true, "File exceeds its expected size: C:\\Dl\\moving.bin"},
      {false, "File size mismatch: C:\\Dl\\moving.bin"},
  };
  for (const Case& c : cases) {
    // Rewritten each case because the previous case changed its size.
    temp.write("C:\\Dl\\moving.bin", content);
    const std::string host = temp.host("C:\\Dl\\moving.bin");
    testing::HookedFileSystem files(temp.files());
    // reads_before is 1 just before the second read, so one chunk of the original has been read
    // when the file grows by 4 MiB or shrinks to 1024 bytes.
    files.on_read = [&](const WinPath&, int reads_before, std::size_t) {
      if (reads_before != 1)
        return;
      if (c.grow)
        std::ofstream(host, std::ios::app) << std::string(4 * 1024 * 1024, 'b');
      else
        std::filesystem::resize_file(host, 1024);
    };
    auto digest = sha256_file_exact_size(files, WinPath("C:\\Dl\\moving.bin"), content.size());
    ASSERT_FALSE(digest.ok());
    EXPECT_EQ(digest.error().text(), c.expected);
  }
}

}  // namespace
}  // namespace rovendal
