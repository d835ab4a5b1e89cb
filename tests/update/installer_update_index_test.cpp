/*
 * Checks reading and writing of the installer update index. Parsing takes the JSON text and fills
 * version, release time and the windows x64 file, and refuses missing, repeated or wrongly typed
 * keys. Serializing writes a fixed indented layout that parses back to the same text, and the
 * summary keeps only the version and release time.
 */
#include <gtest/gtest.h>

#include "update/self_update/index.h"

namespace rovendal::update {
namespace {

constexpr std::string_view kIndex =
    R"({"version":"1.3.0","released_at":"today","extra":1,"platforms":{"windows":{"x64":)"
    R"({"filename":"f.exe","url":"https://x/y","size":12,"sha256":"ab"},"arm64":{}}}})";

TEST(InstallerUpdateIndex, ReadsTheRequiredKeysAndSkipsOthers) {
  auto index = parse_installer_update_index(kIndex);
  ASSERT_TRUE(index.ok()) << index.error().full_text();
  EXPECT_EQ(index->version, "1.3.0");
  EXPECT_EQ(index->released_at, "today");
  EXPECT_EQ(index->file.filename, "f.exe");
  EXPECT_EQ(index->file.url, "https://x/y");
  EXPECT_EQ(index->file.size, 12u);
  EXPECT_EQ(index->file.sha256, "ab");
}

TEST(InstallerUpdateIndex, RefusesMissingRepeatedAndMistypedKeys) {
  // Each case breaks one rule: a missing top-level key, a missing x64 entry, a repeated key, and a
  // negative size.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"version":"1","platforms":{"windows":{"x64":{"filename":"f","url":"u","size":1,"sha256":"s"}}}})",
       "missing field `released_at`"},
      {R"({"version":"1","released_at":"t","platforms":{"windows":{}}})", "missing field `x64`"},
      {R"({"version":"1","version":"2","released_at":"t","platforms":{}})",
       "duplicate field `version`"},
      {R"({"version":"1","released_at":"t","platforms":{"windows":{"x64":{"filename":"f","url":"u","size":-1,"sha256":"s"}}}})",
       "invalid value"},
  };
  // Only a substring of the message is required, so surrounding context in the error text is
  // allowed.
  for (const auto& [text, expected] : cases) {
    auto index = parse_installer_update_index(text);
    ASSERT_FALSE(index.ok()) << text;
    EXPECT_NE(index.error().text().find(expected), std::string::npos)
        << text << " -> " << index.error().text();
  }
}

TEST(InstallerUpdateIndex, WritesThePendingRecordInItsFixedLayout) {
  InstallerUpdateIndex index;
  index.version = "1.3.0";
  index.released_at = "2026-12-01";
  index.file = {"Rovendal.Installer_1.3.0_x64-setup.exe", "https://s/p", 4096, "AB12"};
  const std::string written = serialize_installer_update_index(index);
  EXPECT_EQ(written,
            "{\n"
            "  \"version\": \"1.3.0\",\n"
            "  \"released_at\": \"2026-12-01\",\n"
            "  \"platforms\": {\n"
            "    \"windows\": {\n"
            "      \"x64\": {\n"
            "        \"filename\": \"Rovendal.Installer_1.3.0_x64-setup.exe\",\n"
            "        \"url\": \"https://s/p\",\n"
            "        \"size\": 4096,\n"
            "        \"sha256\": \"AB12\"\n"
            "      }\n"
            "    }\n"
            "  }\n"
            "}");
  // The round trip has to be exact: parsing the written text and writing it again gives back the
  // same bytes.
  auto read_back = parse_installer_update_index(written);
  ASSERT_TRUE(read_back.ok());
  EXPECT_EQ(serialize_installer_update_index(*read_back), written);
  // The summary leaves out the file entry and is a compact single line.
  EXPECT_EQ(installer_update_summary(index).dump(),
            R"({"version":"1.3.0","released_at":"2026-12-01"})");
}

}  // namespace
}  // namespace rovendal::update
