// How both reports show the tracker's settings file for each way the settings reader can find it.
// The golden reports hold a found file and a missing one; an unusable file and an unknown folder
// appear only here.

#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "diagnostics/collection/tracker_settings_facts.h"
#include "diagnostics/diagnostic_machine.h"
#include "diagnostics/report/diagnostic_json.h"
#include "diagnostics/report/diagnostic_text.h"

namespace rovendal::diagnostics {
namespace {

// Every case reads from this path, and both reports must show it verbatim.
constexpr const char* kSettingsFile = "C:\\Users\\User\\AppData\\Roaming\\Rovendal\\settings.json";

struct Written {
  nlohmann::json json;  // the "tracker_settings" object of diagnostic.json
  std::string text;     // diagnostic.txt
};

// Everything in the report except the settings is left at its defaults, so the settings facts are
// all that changes between cases.
Written write_reports(const std::optional<TrackerSettingsFacts>& settings) {
  DiagnosticReport report;
  report.steam_games.resize(2);
  report.tracker_settings = settings;
  const InstallerFacts installer{"1.2.2", "Windows", std::nullopt, std::nullopt, {}};
  const platform::WinPath destination("C:\\out\\p.zip");
  const std::string json = write_diagnostic_json(report, installer, destination, false);
  // Only the tracker_settings object is kept from the JSON, so other sections of the report cannot
  // affect the comparison.
  return Written{nlohmann::json::parse(json)["tracker_settings"],
                 write_diagnostic_text(report, installer, "PASS", {}, {}, destination, false)};
}

TEST(TrackerSettingsReport, EachSourceInBothReports) {
  const std::string shown = kSettingsFile;
  const struct {
    const char* name;
    std::optional<std::string> content;  // none: no file
    const char* source;
    nlohmann::json detail;
    const char* state;
    bool ets2_overlay;
  } cases[] = {
      {"missing", std::nullopt, "defaults", nullptr, "not found, defaults apply (all on)", true},
      {"found", R"({"games":{"ets2":{"overlay":{"enabled":false}}}})", "file", nullptr, "found",
       false},
      {"not JSON", "{\n  \"games\" 1}", "invalid", "invalid JSON at line 2 column 11",
       "unusable (invalid JSON at line 2 column 11), defaults apply (all on)", true},
      {"not an object", "[1]", "invalid", "is not a JSON object",
       "unusable (is not a JSON object), defaults apply (all on)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::DiagnosticMachine m;
    // When content is none, no file is created, which yields the "defaults" source.
    if (c.content)
      m.file(kSettingsFile, *c.content);
    const Written written =
        write_reports(read_tracker_settings_facts(m.files(), platform::WinPath(kSettingsFile)));

    // ATS stays all on in every case, because no case's file sets it.
    const nlohmann::json on = {{"overlay", true}, {"discord_rpc", true}};
    const nlohmann::json ets2 = {{"overlay", c.ets2_overlay}, {"discord_rpc", true}};
    // detail is null for the missing and found files and holds the reason only when the file is
    // invalid.
    EXPECT_EQ(written.json, (nlohmann::json{{"path", shown},
                                            {"source", c.source},
                                            {"detail", c.detail},
                                            {"ets2", ets2},
                                            {"ats", on}}));
    const std::string ets2_line = std::string("ETS2: UI Overlay ") +
                                  (c.ets2_overlay ? "On" : "Off") + ", Discord Rich Presence On";
    // The text report uses CRLF line endings and puts the state in parentheses after the path,
    // followed by one line per game.
    EXPECT_NE(written.text.find("Settings File: " + shown + " (" + c.state + ")\r\n" + ets2_line +
                                "\r\nATS: UI Overlay On, Discord Rich Presence On\r\n"),
              std::string::npos)
        << written.text;
  }
}

TEST(TrackerSettingsReport, UnknownFolder) {
  // No settings facts means the folder was never located: every JSON field is null, and the text
  // says Unknown instead of giving a path.
  const Written written = write_reports(std::nullopt);
  EXPECT_EQ(written.json, (nlohmann::json{{"path", nullptr},
                                          {"source", nullptr},
                                          {"detail", nullptr},
                                          {"ets2", nullptr},
                                          {"ats", nullptr}}));
  EXPECT_NE(written.text.find("Settings File: Unknown (folder not found)\r\n"), std::string::npos)
      << written.text;
}

}  // namespace
}  // namespace rovendal::diagnostics
