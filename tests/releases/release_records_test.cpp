/*
 * Pins down exactly how the release records are read and written: the latest-release answer, the
 * version-2 branch list, the manifest response, and the published manifest read from an already
 * parsed JSON value. A record reads either from an object keyed by field name or from an array
 * holding the fields in order. Unknown keys are skipped, while duplicate or missing required
 * fields are errors, and each failure carries the reader's message with a line and column.
 * Manifest responses are also written back, both compactly and indented, and must read back equal
 * to the original.
 */
#include <gtest/gtest.h>

#include "base/json_reader.h"
#include "releases/manifest_records.h"
#include "releases/published_manifest.h"
#include "releases/release_service_records.h"

namespace rovendal {
namespace {

// A table row: the input text and the expected error, which is empty when the text must read
// successfully.
struct ReadCase {
  std::string text;
  std::string error;  // empty: reads
};

// A build ID may be null or left out, and an array may stop after two of its three fields but not
// after one, nor run past three. Keys match case-sensitively, so "Version" leaves version missing.
// In the last case the closing brace is column 32, so the stray x after one space is reported at
// column 34.
TEST(ReleaseServiceRecordsTest, LatestReleaseReading) {
  const ReadCase cases[] = {
      {R"({"version":"1.0.0","branch":"b","build_id":null})", ""},
      {R"({"version":"1.0.0","branch":"b","extra":{"a":[1,{}]}})", ""},
      {R"(["1.0.0","b"])", ""},
      {R"(["1.0.0"])",
       "invalid length 1, expected struct LatestRelease with 3 elements at line 1 column 10"},
      {R"(["1.0.0","b",null,1])", "trailing characters at line 1 column 19"},
      {R"({"version":"1.0.0","branch":"a","branch":"b"})",
       "duplicate field `branch` at line 1 column 42"},
      {R"({"Version":"1.0.0","branch":"b"})", "missing field `version` at line 1 column 33"},
      {R"({"version":1,"branch":"b"})",
       "invalid type: integer `1`, expected a string at line 1 column 13"},
      {R"("text")",
       "invalid type: string \"text\", expected struct LatestRelease at line 1 column 7"},
      {R"({"version":"1.0.0","branch":"b"} x)", "trailing characters at line 1 column 34"},
  };
  for (const ReadCase& c : cases) {
    Result<LatestRelease> read = parse_latest_release(c.text);
    EXPECT_EQ(read.ok() ? "" : read.error().text(), c.error) << c.text;
  }
}

// Array and object forms mix within one list, an unknown key such as "more" is dropped, and an
// omitted latest_version comes out null. Writing emits every key in a fixed order with nulls
// included. The failures show that description is required, that the array form needs exactly four
// fields, and that version must be a string.
TEST(ReleaseServiceRecordsTest, BranchListReadsAndWritesEveryKey) {
  const std::string text =
      R"({"version":"2","branches":{"available":[["N","c",null,"d"],{"name":"M","code":"e","description":"f","more":1}],"inactive":[]}})";
  Result<VersionV2Response> read = parse_version_response(text);
  ASSERT_TRUE(read.ok()) << read.error().text();
  EXPECT_EQ(
      write_json(version_response_to_json(*read), JsonStyle::compact),
      R"({"version":"2","branches":{"available":[{"name":"N","code":"c","latest_version":null,"description":"d"},)"
      R"({"name":"M","code":"e","latest_version":null,"description":"f"}],"inactive":[]}})");
  const ReadCase failures[] = {
      {R"({"version":"2","branches":{"available":[{"name":"N","code":"c"}],"inactive":[]}})",
       "missing field `description` at line 1 column 64"},
      {R"({"version":"2","branches":{"available":[["N","c","d"]],"inactive":[]}})",
       "invalid length 3, expected struct BranchInfo with 4 elements at line 1 column 54"},
      {R"({"version":2,"branches":{"available":[],"inactive":[]}})",
       "invalid type: integer `2`, expected a string at line 1 column 13"},
  };
  for (const ReadCase& c : failures) {
    Result<VersionV2Response> failed = parse_version_response(c.text);
    EXPECT_EQ(failed.ok() ? "" : failed.error().text(), c.error) << c.text;
  }
}

// Base manifest text with only the Windows section filled, an empty macos object, no build_id key,
// and an unknown file key "x" that is expected to be dropped.
const std::string kManifestText =
    R"({"version":"1.0.0","branch":"production","changelog":[],"dependencies":[],)"
    R"("platforms":{"windows":{"download_url":"https://x/1.0.0/windows/","files":[)"
    R"({"filename":"Rovendal.dll","checksum":"ab","size":5,"install_location":"C:\\Rovendal","x":1}]},"macos":{}}})";

TEST(ManifestRecordsTest, RoundTripKeepsAbsentBuildIdAndEmptyFeatures) {
  Result<ManifestResponse> read = parse_manifest_response(kManifestText);
  ASSERT_TRUE(read.ok()) << read.error().text();
  EXPECT_FALSE(read->build_id.has_value());
  const std::string compact = serialize_manifest_response(*read, JsonStyle::compact);
  EXPECT_EQ(
      compact,
      R"({"version":"1.0.0","branch":"production","changelog":[],"dependencies":[],)"
      R"("platforms":{"windows":{"download_url":"https://x/1.0.0/windows/","files":[)"
      R"({"filename":"Rovendal.dll","checksum":"ab","size":5,"install_location":"C:\\Rovendal"}]}}})");
  // Reading the compact text back must give a record equal to the one that was written.
  EXPECT_EQ(*parse_manifest_response(compact), *read);

  ManifestResponse with_extras = *read;
  with_extras.build_id = "";
  with_extras.platforms.windows.features = {"overlay"};
  with_extras.changelog = {"line\n\"two\"/é\x01"};
  const std::string pretty = serialize_manifest_response(with_extras, JsonStyle::pretty);
  EXPECT_EQ(
      pretty,
      "{\n  \"version\": \"1.0.0\",\n  \"branch\": \"production\",\n  \"build_id\": \"\",\n"
      "  \"changelog\": [\n    \"line\\n\\\"two\\\"/é\\u0001\"\n  ],\n  \"dependencies\": [],\n"
      "  \"platforms\": {\n    \"windows\": {\n"
      "      \"download_url\": \"https://x/1.0.0/windows/\",\n      \"files\": [\n        {\n"
      "          \"filename\": \"Rovendal.dll\",\n          \"checksum\": \"ab\",\n"
      "          \"size\": 5,\n          \"install_location\": \"C:\\\\Rovendal\"\n        }\n"
      "      ],\n      \"features\": [\n        \"overlay\"\n      ]\n    }\n  }\n}");
  EXPECT_EQ(*parse_manifest_response(pretty), with_extras);
}

// with replaces the first occurrence of one fragment in kManifestText, so each case differs from
// valid text in one place only.
TEST(ManifestRecordsTest, ReadingFailures) {
  auto with = [](std::string_view from, std::string_view to) {
    std::string text = kManifestText;
    // If find returned npos, replace would throw std::out_of_range, so every from fragment must
    // occur in kManifestText.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // A leading byte-order mark and anything after the document are refused. Sizes must be
  // non-negative integers with no fraction or exponent. "1e3" is reported as the float 1000.0, and
  // 2^64, one past the u64 maximum, also reads as a float. Renaming "windows" leaves a required
  // platform missing. An explicit null feature list is an error, even though a missing one is
  // accepted.
  const ReadCase cases[] = {
      {"\xEF\xBB\xBF" + kManifestText, "byte-order mark is not allowed at line 1 column 1"},
      {kManifestText + "{}", "trailing characters at line 1 column 257"},
      {with(R"("version":"1.0.0",)", R"("version":"1.0.0","version":"1.0.0",)"),
       "duplicate field `version` at line 1 column 30"},
      {with(R"("changelog":[])", R"("changelog":null)"),
       "invalid type: null, expected a sequence at line 1 column 58"},
      {with(R"("size":5)", R"("size":-1)"),
       "invalid value: integer `-1`, expected u64 at line 1 column 202"},
      {with(R"("size":5)", R"("size":1.0)"),
       "invalid type: floating point `1.0`, expected u64 at line 1 column 203"},
      {with(R"("size":5)", R"("size":1e3)"),
       "invalid type: floating point `1000.0`, expected u64 at line 1 column 203"},
      {with(R"("size":5)", R"("size":18446744073709551616)"),
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 220"},
      {with(R"("size":5)", R"("size":"5")"),
       "invalid type: string \"5\", expected u64 at line 1 column 203"},
      {with(R"("windows")", R"("linux")"), "missing field `windows` at line 1 column 254"},
      {with(R"(]},"macos")", R"(],"features":null},"macos")"),
       "invalid type: null, expected a sequence at line 1 column 259"},
      {R"(["1","b"])",
       "invalid length 3, expected struct ManifestResponse with 6 elements at line 1 column 10"},
      {R"({"version":"1)", "EOF while parsing a string at line 1 column 14"},
  };
  for (const ReadCase& c : cases) {
    Result<ManifestResponse> read = parse_manifest_response(c.text);
    EXPECT_EQ(read.ok() ? "" : read.error().text(), c.error) << c.text;
  }
}

// The published manifest reader checks shape only. Every field except platforms may be omitted and
// takes its default, and unknown keys such as "notes" are ignored. A null version reads as absent,
// and a repeated key is accepted with the last value winning, unlike the manifest response reader.
// A three-field file array leaves install_location absent, while a fourth field "" makes it
// present and empty.
TEST(PublishedManifestTest, ShapeOnlyWithDefaults) {
  Result<PublishedManifest> minimal = read_published_manifest(
      *parse_json_value(R"({"platforms":{"windows":{"download_url":"u","files":[]}},"notes":1})"));
  ASSERT_TRUE(minimal.ok()) << minimal.error().text();
  EXPECT_EQ(*minimal, (PublishedManifest{{}, {}, {}, {}, {}, {{"u", {}, {}}}}));

  Result<PublishedManifest> arrays = read_published_manifest(*parse_json_value(
      R"({"version":null,"build_id":"a","build_id":"b","platforms":[["u",[["f","c",7],["g","d",0,""]]]]})"));
  ASSERT_TRUE(arrays.ok()) << arrays.error().text();
  EXPECT_EQ(arrays->build_id, std::optional<std::string>("b"));  // the last one wins
  EXPECT_FALSE(arrays->version.has_value());
  ASSERT_EQ(arrays->platforms.windows.files.size(), 2u);
  EXPECT_FALSE(arrays->platforms.windows.files[0].install_location.has_value());
  EXPECT_EQ(arrays->platforms.windows.files[1].install_location, std::optional<std::string>(""));
}

// Failure messages here carry no line and column, unlike those from text. A file array needs at
// least three fields, and five are too many.
TEST(PublishedManifestTest, FailureTexts) {
  const std::string files_prefix = R"({"platforms":{"windows":{"download_url":"u","files":[)";
  const ReadCase cases[] = {
      {R"({"Platforms":{}})", "missing field `platforms`"},
      {R"([])", "invalid length 5, expected struct PublishedManifest with 6 elements"},
      {R"({"changelog":null,"platforms":{}})", "invalid type: null, expected a sequence"},
      {R"({"platforms":{"windows":null}})",
       "invalid type: null, expected struct PublishedWindowsPlatform"},
      {files_prefix + R"({"filename":"f","checksum":"c","size":-1}]}}})",
       "invalid value: integer `-1`, expected u64"},
      {files_prefix + R"({"filename":"f","checksum":"c","size":1.5}]}}})",
       "invalid type: floating point `1.5`, expected u64"},
      {files_prefix + R"({"filename":"f","checksum":"c","size":10.0}]}}})",
       "invalid type: floating point `10.0`, expected u64"},
      {files_prefix + R"({"filename":"f","checksum":"c","size":18446744073709551616}]}}})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {files_prefix + R"({"checksum":"c","size":"12"}]}}})",
       "invalid type: string \"12\", expected u64"},
      {files_prefix + R"(["f","c"]]}}})",
       "invalid length 2, expected struct PublishedManifestFile with 4 elements"},
      {files_prefix + R"(["f","c",1,null,5]]}}})",
       "invalid length 5, expected fewer elements in array"},
      {files_prefix + R"({"filename":"f","checksum":"c"}]}}})", "missing field `size`"},
      {files_prefix + R"(true]}}})",
       "invalid type: boolean `true`, expected struct PublishedManifestFile"},
  };
  for (const ReadCase& c : cases) {
    Result<nlohmann::json> value = parse_json_value(c.text);
    ASSERT_TRUE(value.ok()) << c.text;
    Result<PublishedManifest> read = read_published_manifest(*value);
    EXPECT_EQ(read.ok() ? "" : read.error().text(), c.error) << c.text;
  }
  // The u64 maximum, one below the value reported as a float above, still reads as an integer.
  Result<PublishedManifest> largest = read_published_manifest(*parse_json_value(
      files_prefix + R"({"filename":"f","checksum":"c","size":18446744073709551615}]}}})"));
  ASSERT_TRUE(largest.ok());
  EXPECT_EQ(largest->platforms.windows.files[0].size, 18446744073709551615ull);
}

}  // namespace
}  // namespace rovendal
