/*
 * Checks parse_installed_locations against literal JSON texts. Accepted cases cover pretty-printed
 * input, an absent or null game field reading as nullopt, unknown nested fields being ignored, and
 * surrounding whitespace. Refused cases pin the start of each error message for a missing or
 * mistyped field, a duplicate, an out-of-range number, trailing text and a non-object document.
 */
#include <gtest/gtest.h>

#include "tracker/games/installed_locations.h"

namespace rovendal::tracker {
namespace {

TEST(ParseInstalledLocationsTest, AcceptedDocuments) {
  struct Case {
    std::string_view text;
    std::uint32_t schema_version;
    std::optional<std::string> ets2;
    std::optional<std::string> ats;
  };
  // 4294967295 is the largest uint32 value, and the refused 4294967296 is one past it.
  const Case cases[] = {
      {"{\n  \"schema_version\": 1,\n  \"ets2\": \"D:\\\\Games\\\\ETS2\",\n  \"ats\": null\n}", 1,
       "D:\\Games\\ETS2", std::nullopt},
      {R"({"schema_version":1})", 1, std::nullopt, std::nullopt},
      {R"({"ats":"E:\\ATS","extra":{"deep":[1,2]},"schema_version":2})", 2, std::nullopt,
       "E:\\ATS"},
      {" \t\r\n{\"schema_version\":4294967295}\n", 4294967295u, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Result<InstalledLocationsFile> file = parse_installed_locations(c.text);
    // ASSERT stops at a refused text, so the field checks never dereference an errored Result.
    ASSERT_TRUE(file.ok()) << c.text << ": " << file.error().text();
    EXPECT_EQ(file->schema_version, c.schema_version);
    EXPECT_EQ(file->ets2, c.ets2);
    EXPECT_EQ(file->ats, c.ats);
  }
}

TEST(ParseInstalledLocationsTest, RefusedDocuments) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {R"({"ets2":null})", "missing field `schema_version`"},
      {R"({"schema_version":1,"ets2":"A","ets2":"B"})", "duplicate field `ets2`"},
      {R"({"schema_version":"1"})", "invalid type: string \"1\", expected u32"},
      {R"({"schema_version":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"schema_version":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"schema_version":1,"ats":5})", "invalid type: integer `5`, expected a string"},
      {R"({"schema_version":1} x)", "trailing characters"},
      {R"("text")", "invalid type: string \"text\", expected struct InstalledLocations"},
  };
  // The reader appends where it stood (" at line L column C").
  for (const Case& c : cases) {
    Result<InstalledLocationsFile> file = parse_installed_locations(c.text);
    ASSERT_FALSE(file.ok()) << c.text;
    EXPECT_TRUE(file.error().text().starts_with(c.error)) << file.error().text();
  }
}

}  // namespace
}  // namespace rovendal::tracker
