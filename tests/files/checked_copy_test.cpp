/*
 * Checks that a checked copy inside a file transaction installs exactly the bytes whose size and
 * SHA-256 were verified, whatever happens to the source in between. CopyMachine seeds a source and
 * an old destination on a temp machine and routes the transaction through a HookedFileSystem. That
 * lets each SourceChange rewrite the source before the copy, when it is opened, or at its first
 * read. Every change runs against a small and a large source, and a refused copy must leave the
 * old destination and no side file.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/sha256.h"
#include "files/file_digest.h"
#include "files/file_transaction.h"
#include "files/hooked_file_system.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

const std::string kSource = "C:\\Rovendal\\downloads\\000-plugin.dll";
const std::string kDestination = "C:\\Rovendal\\bin\\plugin.dll";
const std::string kMismatch = "the copied bytes are not the verified ones";

// The verified sources: a small one, and one large enough to be read uncached and ahead on a
// thread of its own, of a length that ends inside a page.
std::string small_source() {
  return "new plugin";
}

std::string large_source() {
  std::string bytes(kUncachedCopyFrom + 3 * 1024 * 1024 + 123, '\0');
  // Each byte depends on its position and on which 4096-byte block it sits in, so a chunk written
  // at the wrong offset changes the digest.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 4096) % 251);
  return bytes;
}

// A temp machine with a verified source and an installed destination.
struct CopyMachine {
  // Members are built in declaration order: verified, temp, files, then machine. That order
  // matters because files wraps temp.files() and machine wraps both, and all of them exist before
  // the body writes the two files.
  explicit CopyMachine(std::string source) : verified(std::move(source)) {
    temp.write(kSource, verified);
    temp.write(kDestination, "old plugin");
  }

  // The verified bytes with one of them changed.
  std::string other_bytes() const {
    std::string other = verified;
    // Flipping bit 0x20 of the middle byte keeps the size, so only the digest can notice; for "new
    // plugin", index 5 turns 'l' into 'L'.
    other[other.size() / 2] = static_cast<char>(other[other.size() / 2] ^ 0x20);
    return other;
  }

  Result<void> apply_checked_copy() {
    // The expectation carries the verified size, its SHA-256 in hex, and the text the copy must
    // report on a digest mismatch.
    FileContent::Expected expected{verified.size(), sha256_hex(verified), kMismatch};
    std::vector<FileReplacement> replacements;
    replacements.push_back(
        {WinPath(kDestination), FileContent::checked_copy(WinPath(kSource), expected)});
    // Runs through machine, not temp.machine(), so hooks set on files see every open and read. The
    // parent check approves any folder.
    return apply_file_transaction(machine, std::move(replacements),
                                  [](const WinPath&) { return success(); });
  }

  std::vector<std::string> side_files() {
    std::vector<std::string> found;
    // Lists the real folder through temp.files(), past any hook; a listing that fails gives an
    // empty answer.
    auto names = temp.files().list_directory(WinPath("C:\\Rovendal\\bin"));
    if (names.ok()) {
      for (const std::string& name : *names) {
        if (name != "plugin.dll")
          found.push_back(name);
      }
    }
    return found;
  }

  std::string verified;
  test_support::TempMachine temp;
  testing::HookedFileSystem files{temp.files()};
  testing::MachineWithFiles machine{temp.machine(), files};
};

// How the source changes after it was verified, and what the copy answers.
struct SourceChange {
  const char* name;
  std::function<void(CopyMachine&)> change;
  std::string error;  // empty: the copy succeeds
};

// Lets gtest print a parameter by its name instead of the raw bytes of the struct.
void PrintTo(const SourceChange& change, std::ostream* out) {
  *out << change.name;
}

class CheckedCopyTest
    : public ::testing::TestWithParam<std::tuple<SourceChange, std::string (*)()>> {};

TEST_P(CheckedCopyTest, InstallsOnlyTheVerifiedBytes) {
  // The second parameter makes the source bytes, so each of the seven changes runs once with the
  // small source and once with the large one.
  const auto& [change, source] = GetParam();
  CopyMachine m(source());
  // The change installs hooks or rewrites the source before the copy starts.
  change.change(m);
  const Result<void> applied = m.apply_checked_copy();
  if (change.error.empty()) {
    ASSERT_TRUE(applied.ok()) << applied.error().full_text();
    // A bare comparison instead of EXPECT_EQ, so a failure with the large source does not print
    // megabytes of both values.
    EXPECT_TRUE(m.temp.read(kDestination) == m.verified);
  } else {
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error().text(), change.error);
    EXPECT_EQ(m.temp.read(kDestination), "old plugin");
  }
  // Whether the copy succeeds or fails, no stage or backup file may stay beside plugin.dll.
  EXPECT_EQ(m.side_files(), std::vector<std::string>());
}

// Rewrites the source with what `content` makes of the verified bytes once the copy has opened
// it, after its size was checked.
std::function<void(CopyMachine&)> when_opened(
    std::function<std::string(const CopyMachine&)> content) {
  return [content](CopyMachine& m) {
    // The hook lives in m.files and captures m by reference, so it only fires while that machine
    // exists. It rewrites the source at each read-mode open of it.
    m.files.on_open = [&m, content](const WinPath& path, platform::OpenMode mode) {
      if (mode == platform::OpenMode::read && path.text() == kSource)
        m.temp.write(kSource, content(m));
    };
  };
}

std::string other_bytes(const CopyMachine& m) {
  return m.other_bytes();
}

std::string shorter(const CopyMachine& m) {
  return m.verified.substr(0, m.verified.size() - 3);
}

// Appends to the source before the copy's first read.
void grows_while_copied(CopyMachine& m) {
  // reads_before counts earlier reads of the path, so the append lands after the open and before
  // any byte is read, making the file longer than the expected size.
  m.files.on_read = [&m](const WinPath& path, int reads_before, std::size_t) {
    if (reads_before == 0 && path.text() == kSource)
      m.temp.write(kSource, m.verified + " and more");
  };
}

// Seven changes combined with two sources give fourteen cases, each named from the change and the
// source.
INSTANTIATE_TEST_SUITE_P(
    Changes, CheckedCopyTest,
    ::testing::Combine(
        ::testing::Values(
            SourceChange{"unchanged", [](CopyMachine&) {}, ""},
            SourceChange{"other_bytes_before_the_copy",
                         [](CopyMachine& m) { m.temp.write(kSource, m.other_bytes()); }, kMismatch},
            SourceChange{"longer_before_the_copy",
                         [](CopyMachine& m) { m.temp.write(kSource, m.verified + "!"); },
                         "File size mismatch: " + kSource},
            SourceChange{"shorter_before_the_copy",
                         [](CopyMachine& m) { m.temp.write(kSource, shorter(m)); },
                         "File size mismatch: " + kSource},
            SourceChange{"other_bytes_once_opened", when_opened(other_bytes), kMismatch},
            SourceChange{"shorter_once_opened", when_opened(shorter),
                         "File size mismatch: " + kSource},
            SourceChange{"grows_while_copied", grows_while_copied,
                         "File exceeds its expected size: " + kSource}),
        ::testing::Values(&small_source, &large_source)),
    [](const ::testing::TestParamInfo<std::tuple<SourceChange, std::string (*)()>>& info) {
      // The source is told apart by comparing function pointers.
      const bool large = std::get<1>(info.param) == &large_source;
      return std::string(std::get<0>(info.param).name) + (large ? "_large" : "_small");
    });

TEST(CheckedCopySourceTest, AGoneSourceIsAMissingFile) {
  CopyMachine m(small_source());
  // With the source gone before the copy, the error must carry the not_found kind, and the
  // destination and its folder stay untouched.
  ASSERT_TRUE(m.temp.files().remove_file(WinPath(kSource)).ok());
  const Result<void> applied = m.apply_checked_copy();
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error().kind(), ErrorKind::not_found);
  EXPECT_EQ(m.temp.read(kDestination), "old plugin");
  EXPECT_EQ(m.side_files(), std::vector<std::string>());
}

}  // namespace
}  // namespace rovendal
