#include <gtest/gtest.h>

#include <functional>

#include "base/sha256.h"
#include "files/file_transaction.h"
#include "files/hooked_file_system.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

const std::string kSource = "C:\\Rovendal\\downloads\\000-plugin.dll";
const std::string kDestination = "C:\\Rovendal\\bin\\plugin.dll";
const std::string kVerified = "new plugin";
const std::string kMismatch = "the copied bytes are not the verified ones";

// A temp machine with a verified source and an installed destination.
struct CopyMachine {
  CopyMachine() {
    temp.write(kSource, kVerified);
    temp.write(kDestination, "old plugin");
  }

  Result<void> apply_checked_copy() {
    FileContent::Expected expected{kVerified.size(), sha256_hex(kVerified), kMismatch};
    std::vector<FileReplacement> replacements;
    replacements.push_back(
        {WinPath(kDestination), FileContent::checked_copy(WinPath(kSource), expected)});
    return apply_file_transaction(machine, std::move(replacements),
                                  [](const WinPath&) { return success(); });
  }

  std::vector<std::string> side_files() {
    std::vector<std::string> found;
    auto names = temp.files().list_directory(WinPath("C:\\Rovendal\\bin"));
    if (names.ok()) {
      for (const std::string& name : *names) {
        if (name != "plugin.dll")
          found.push_back(name);
      }
    }
    return found;
  }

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

void PrintTo(const SourceChange& change, std::ostream* out) {
  *out << change.name;
}

class CheckedCopyTest : public ::testing::TestWithParam<SourceChange> {};

TEST_P(CheckedCopyTest, InstallsOnlyTheVerifiedBytes) {
  const SourceChange& change = GetParam();
  CopyMachine m;
  change.change(m);
  const Result<void> applied = m.apply_checked_copy();
  if (change.error.empty()) {
    ASSERT_TRUE(applied.ok()) << applied.error().full_text();
    EXPECT_EQ(m.temp.read(kDestination), kVerified);
  } else {
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error().text(), change.error);
    EXPECT_EQ(m.temp.read(kDestination), "old plugin");
  }
  EXPECT_EQ(m.side_files(), std::vector<std::string>());
}

// Rewrites the source with `content` once the copy has opened it, after its size was checked.
std::function<void(CopyMachine&)> when_opened(std::string content) {
  return [content](CopyMachine& m) {
    m.files.on_open = [&m, content](const WinPath& path, platform::OpenMode mode) {
      if (mode == platform::OpenMode::read && path.text() == kSource)
        m.temp.write(kSource, content);
    };
  };
}

// Appends to the source before the copy's first read.
void grows_while_copied(CopyMachine& m) {
  m.files.on_read = [&m](const WinPath& path, int reads_before, std::size_t) {
    if (reads_before == 0 && path.text() == kSource)
      m.temp.write(kSource, kVerified + " and more");
  };
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CheckedCopyTest,
    ::testing::Values(
        SourceChange{"unchanged", [](CopyMachine&) {}, ""},
        SourceChange{"other_bytes_before_the_copy",
                     [](CopyMachine& m) { m.temp.write(kSource, "NEW PLUGIN"); }, kMismatch},
        SourceChange{"longer_before_the_copy",
                     [](CopyMachine& m) { m.temp.write(kSource, kVerified + "!"); },
                     "File size mismatch: " + kSource},
        SourceChange{"shorter_before_the_copy",
                     [](CopyMachine& m) { m.temp.write(kSource, "new"); },
                     "File size mismatch: " + kSource},
        SourceChange{"other_bytes_once_opened", when_opened("NEW PLUGIN"), kMismatch},
        SourceChange{"shorter_once_opened", when_opened("new"), "File size mismatch: " + kSource},
        SourceChange{"grows_while_copied", grows_while_copied,
                     "File exceeds its expected size: " + kSource}),
    [](const ::testing::TestParamInfo<SourceChange>& info) {
      return std::string(info.param.name);
    });

TEST(CheckedCopySourceTest, AGoneSourceIsAMissingFile) {
  CopyMachine m;
  ASSERT_TRUE(m.temp.files().remove_file(WinPath(kSource)).ok());
  const Result<void> applied = m.apply_checked_copy();
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error().kind(), ErrorKind::not_found);
  EXPECT_EQ(m.temp.read(kDestination), "old plugin");
  EXPECT_EQ(m.side_files(), std::vector<std::string>());
}

}  // namespace
}  // namespace rovendal
