#include <gtest/gtest.h>

#include <fstream>

#include "files/capped_read.h"
#include "files/hooked_file_system.h"
#include "files/temp_machine.h"

namespace rovendal {
namespace {

using platform::WinPath;

class CappedReadTest : public ::testing::Test {
 protected:
  testing::TempMachine temp;
};

TEST_F(CappedReadTest, ReadsUpToTheCapAndRefusesMore) {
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
  EXPECT_EQ(text.error().kind(), ErrorKind::not_found);
  EXPECT_NE(text.error().text().find("(os error "), std::string::npos) << text.error().text();
}

TEST_F(CappedReadTest, FileThatGrowsAfterTheSizeCheckIsRefusedAfterOneByteMore) {
  temp.write("C:\\State\\growing.json", "12345");
  const std::string host = temp.host("C:\\State\\growing.json");
  testing::HookedFileSystem files(temp.files());
  files.on_open = [&](const WinPath&, platform::OpenMode) {
    std::ofstream(host, std::ios::app) << std::string(1 << 20, 'x');
  };
  std::size_t bytes_asked = 0;
  files.on_read = [&](const WinPath&, int, std::size_t asked) { bytes_asked += asked; };
  auto text = read_text_file_capped(files, WinPath("C:\\State\\growing.json"), 5);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().text(), "File exceeds the allowed size: C:\\State\\growing.json");
  EXPECT_EQ(files.opened.size(), 1u);
  EXPECT_LE(bytes_asked, 6u);
}

}  // namespace
}  // namespace rovendal
