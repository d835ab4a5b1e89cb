/*
 * Exercises read_text_file_capped and read_file_capped on a temporary machine, using a five-byte
 * cap or the length of a small binary sample. Tables pair files, links, folders, a junction and a
 * cloud placeholder with the bytes or error text expected. A HookedFileSystem wraps the real one
 * so a test can count opens, sum the bytes asked of each read and run code just as a file is
 * opened, which simulates files that grow or are swapped after the size check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "files/capped_read.h"
#include "files/hooked_file_system.h"
#include "platform/host_reparse_points.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

class CappedReadTest : public ::testing::Test {
 protected:
  test_support::TempMachine temp;
};

TEST_F(CappedReadTest, ReadsUpToTheCapAndRefusesMore) {
  // exact.json is exactly the five-byte cap, over.json is one byte past it, and bad.json fits but
  // ends in 0xFF, a byte never valid in UTF-8.
  temp.write("C:\\State\\exact.json", "12345");
  temp.write("C:\\State\\over.json", "123456");
  temp.write("C:\\State\\bad.json", "ok\xFF");
  temp.make_folder("C:\\State\\folder");
  temp.link("C:\\State\\exact.json", "C:\\State\\link.json", false);
  struct Case {
    const char* path;
    const char* text;   // expected text, or nullptr
    const char* error;  // expected error, or nullptr
  };
  const Case cases[] = {
      {"C:\\State\\exact.json", "12345", nullptr},
      {"C:\\State\\link.json", "12345", nullptr},  // links are followed
      {"C:\\State\\over.json", nullptr,
       "File is missing or exceeds the allowed size: C:\\State\\over.json"},
      {"C:\\State\\folder", nullptr,
       "File is missing or exceeds the allowed size: C:\\State\\folder"},
      {"C:\\State\\bad.json", nullptr, "stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    auto text = read_text_file_capped(temp.files(), WinPath(c.path), 5);
    if (c.text) {
      ASSERT_TRUE(text.ok()) << c.path << ": " << text.error().text();
      EXPECT_EQ(*text, c.text);
    } else {
      ASSERT_FALSE(text.ok()) << c.path;
      EXPECT_EQ(text.error().text(), c.error);
    }
  }
}

TEST_F(CappedReadTest, MissingFileIsThePlatformsNotFoundError) {
  auto text = read_text_file_capped(temp.files(), WinPath("C:\\State\\none.json"), 5);
  ASSERT_FALSE(text.ok());
  // A missing file keeps the not_found kind and the platform's os error text, unlike a folder,
  // which gets the size message.
  EXPECT_EQ(text.error().kind(), ErrorKind::not_found);
  EXPECT_NE(text.error().text().find("(os error "), std::string::npos) << text.error().text();
}

TEST_F(CappedReadTest, FileThatGrowsAfterTheSizeCheckIsRefusedAfterOneByteMore) {
  temp.write("C:\\State\\growing.json", "12345");
  const std::string host = temp.host("C:\\State\\growing.json");
  testing::HookedFileSystem files(temp.files());
  // Appends a megabyte to the host file as it is opened, after the size check has seen five bytes.
  files.on_open = [&](const WinPath&, platform::OpenMode) {
    std::ofstream(host, std::ios::app) << std::string(1 << 20, 'x');
  };
  std::size_t bytes_asked = 0;
  files.on_read = [&](const WinPath&, int, std::size_t asked) { bytes_asked += asked; };
  auto text = read_text_file_capped(files, WinPath("C:\\State\\growing.json"), 5);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().text(), "File exceeds the allowed size: C:\\State\\growing.json");
  // One open and at most six bytes asked: the reader asks one byte past the cap and stops there
  // rather than reading the appended megabyte.
  EXPECT_EQ(files.opened.size(), 1u);
  EXPECT_LE(bytes_asked, 6u);
}

TEST_F(CappedReadTest, ByteReaderTakesAnyBytesAndRefusesWhatTheTextReaderRefuses) {
  using namespace std::string_literals;
  // Five bytes that fit the byte reader's cap exactly but include bytes that cannot form UTF-8.
  const std::string binary = "MZ\x90\x00\xff"s;
  temp.write("C:\\State\\exact.bin", binary);
  temp.write("C:\\State\\over.bin", binary + "x");
  temp.write("C:\\State\\short.bin", "\xfe");
  temp.write("C:\\State\\empty.bin", "");
  temp.make_folder("C:\\State\\folder");
  temp.link("C:\\State\\exact.bin", "C:\\State\\link.bin", false);
  temp.link("C:\\State\\folder", "C:\\State\\junction", true);
  temp.write("C:\\State\\cloud.bin", "\xfe");
  // Tags cloud.bin as a cloud placeholder through its host file, so only the reparse tag sets it
  // apart from short.bin.
  ASSERT_TRUE(platform::plant_reparse_tag(temp.host("C:\\State\\cloud.bin"),
                                          platform::kReparseTagCloudPlaceholder)
                  .ok());
  const auto refused = [](const std::string& path) {
    return "File is missing or exceeds the allowed size: " + path;
  };
  struct Case {
    std::string path;
    LinkHandling links;
    std::optional<std::string> bytes;  // expected bytes, or none for `error`
    std::string error;
  };
  // With follow, a link resolves to its target. With refuse, a link, a junction or a cloud
  // placeholder gets the same message as an oversized file or a folder.
  const std::vector<Case> cases = {
      {"C:\\State\\exact.bin", LinkHandling::follow, binary, ""},
      {"C:\\State\\exact.bin", LinkHandling::refuse, binary, ""},
      {"C:\\State\\short.bin", LinkHandling::refuse, "\xfe", ""},
      {"C:\\State\\empty.bin", LinkHandling::refuse, "", ""},
      {"C:\\State\\over.bin", LinkHandling::follow, std::nullopt, refused("C:\\State\\over.bin")},
      {"C:\\State\\over.bin", LinkHandling::refuse, std::nullopt, refused("C:\\State\\over.bin")},
      {"C:\\State\\folder", LinkHandling::follow, std::nullopt, refused("C:\\State\\folder")},
      {"C:\\State\\folder", LinkHandling::refuse, std::nullopt, refused("C:\\State\\folder")},
      {"C:\\State\\link.bin", LinkHandling::follow, binary, ""},
      {"C:\\State\\link.bin", LinkHandling::refuse, std::nullopt, refused("C:\\State\\link.bin")},
      {"C:\\State\\junction", LinkHandling::refuse, std::nullopt, refused("C:\\State\\junction")},
      {"C:\\State\\cloud.bin", LinkHandling::refuse, std::nullopt, refused("C:\\State\\cloud.bin")},
  };
  for (const Case& c : cases) {
    const std::string what = c.path + (c.links == LinkHandling::follow ? " (follow)" : " (refuse)");
    testing::HookedFileSystem files(temp.files());
    auto bytes = read_file_capped(files, WinPath(c.path), binary.size(), c.links);
    if (c.bytes) {
      ASSERT_TRUE(bytes.ok()) << what << ": " << bytes.error().text();
      EXPECT_EQ(*bytes, *c.bytes) << what;
      EXPECT_EQ(files.opened.size(), 1u) << what;
    } else {
      ASSERT_FALSE(bytes.ok()) << what;
      EXPECT_EQ(bytes.error().text(), c.error) << what;
      EXPECT_EQ(files.opened.size(), 0u) << what;  // refused before anything is opened
    }
  }
  // The text reader keeps its UTF-8 test on top of the same checks.
  auto text = read_text_file_capped(temp.files(), WinPath("C:\\State\\exact.bin"), binary.size());
  // exact.bin is within the cap but not UTF-8, so only the text reader refuses it.
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().text(), "stream did not contain valid UTF-8");
}

// Each swap runs inside on_open, after swapped.bin's three bytes have been checked but before it
// is opened. The longer file is only 4 bytes, under the 5-byte cap, yet the case still expects the
// size message.
TEST_F(CappedReadTest, ByteReaderRefusingLinksNeverReadsWhatIsSwappedInAfterTheCheck) {
  temp.write("C:\\State\\secret.bin", "12345");
  struct Case {
    const char* what;
    std::function<void(const std::string& host)> swap;  // runs between the check and the open
    std::string error_start;
  };
  const std::vector<Case> cases = {
      {"file replaced by a link",
       [this](const std::string& host) {
         std::filesystem::remove(host);
         // The link points at secret.bin, which an open with read_no_follow must refuse with the
         // platform's link-loop error rather than read.
         std::filesystem::create_symlink(temp.host("C:\\State\\secret.bin"), host);
       },
       "Too many levels of symbolic links (os error "},
      {"file replaced by a longer one",
       [](const std::string& host) { std::ofstream(host, std::ios::trunc) << "1234"; },
       "File is missing or exceeds the allowed size: C:\\State\\swapped.bin"},
  };
  for (const Case& c : cases) {
    // Rewritten each round because the previous case removed it; these three bytes are what the
    // size check sees.
    temp.write("C:\\State\\swapped.bin", "123");
    const std::string host = temp.host("C:\\State\\swapped.bin");
    testing::HookedFileSystem files(temp.files());
    files.on_open = [&](const WinPath&, platform::OpenMode mode) {
      // Refusing links must open with read_no_follow, so a link swapped in after the check is not
      // followed.
      EXPECT_EQ(mode, platform::OpenMode::read_no_follow) << c.what;
      c.swap(host);
    };
    auto bytes =
        read_file_capped(files, WinPath("C:\\State\\swapped.bin"), 5, LinkHandling::refuse);
    ASSERT_FALSE(bytes.ok()) << c.what;
    EXPECT_TRUE(bytes.error().text().starts_with(c.error_start))
        << c.what << ": " << bytes.error().text();
    // Removes the link or file so the next case's write starts with nothing at that path.
    std::filesystem::remove(host);
  }
}

}  // namespace
}  // namespace rovendal
