#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "diagnostics/collection/diagnostic_time.h"
#include "diagnostics/report/diagnostic_json.h"
#include "diagnostics/report/diagnostic_text.h"

namespace rovendal::diagnostics {
namespace {

TEST(ReportFormat, UtcTimestamps) {
  const struct {
    SystemTime time;
    std::string text;
  } cases[] = {
      {from_unix_seconds(0), "1970-01-01T00:00:00Z"},
      {SystemTime(FileTimeTicks(-15'000'000)), "1969-12-31T23:59:59Z"},
      {from_unix_seconds(1741338301), "2025-03-07T09:05:01Z"},
      {from_unix_seconds(951782400), "2000-02-29T00:00:00Z"},
      {from_unix_seconds(-62135596800), "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_utc_timestamp(c.time), c.text);
  EXPECT_EQ(format_report_time(from_unix_seconds(1741338301)), "2025-03-07 09:05:01 UTC");
}

TEST(ReportFormat, MinutesInTheTextReport) {
  EXPECT_EQ(minutes_text(20.0), "20");
  EXPECT_EQ(minutes_text(7.0), "7");
  EXPECT_EQ(minutes_text(12.3), "12.3");
  EXPECT_EQ(minutes_text(-1.0), "-1");
  EXPECT_EQ(minutes_text(std::nullopt), "Unknown");
  EXPECT_EQ(minutes_text(std::numeric_limits<double>::infinity()), "Unknown");
}

InstallerFacts installer() {
  return InstallerFacts{"1.2.2", "Windows", std::nullopt, std::nullopt, {}};
}

// The golden reports pin the layout; an age that is not a number appears in none of them.
TEST(ReportFormat, JsonWritesAnAgeThatIsNotANumberAsNull) {
  DiagnosticReport report;
  report.steam_games.resize(2);
  report.game_logs.push_back(
      GameLogEntry{"Euro Truck Simulator 2", platform::WinPath("C:\\a"), "Game/x", std::nan("")});
  const std::string text =
      write_diagnostic_json(report, installer(), platform::WinPath("C:\\out\\p.zip"), false);
  const nlohmann::json written = nlohmann::json::parse(text);
  EXPECT_TRUE(written["game_logs"][0]["age_minutes"].is_null()) << text;
}

TEST(ReportFormat, JsonEscapesControlCharactersInLowerCaseHex) {
  DiagnosticReport report;
  report.steam_games.resize(2);
  report.failures = {"a\x01\x1f\"\\\t/\xC3\xA9"};
  const std::string text =
      write_diagnostic_json(report, installer(), platform::WinPath("C:\\p.zip"), false);
  EXPECT_NE(text.find("\"a\\u0001\\u001f\\\"\\\\\\t/\xC3\xA9\""), std::string::npos) << text;
}

TEST(ReportFormat, ResultWords) {
  EXPECT_EQ(overall_result({"x"}, {"y"}), "FAIL");
  EXPECT_EQ(overall_result({}, {"y"}), "WARNING");
  EXPECT_EQ(overall_result({}, {}), "PASS");
}

TEST(ReportFormat, TextBlocksOnlyWhenTheyHaveLines) {
  std::vector<std::string> lines;
  section_lines(lines, "Empty", {});
  EXPECT_TRUE(lines.empty());
  section_lines(lines, "Übersicht", {"x"});
  EXPECT_EQ(lines, (std::vector<std::string>{"", "Übersicht", "---------", "x"}));
}

}  // namespace
}  // namespace rovendal::diagnostics
