/*
 * Checks how analyze_tracker_log turns the tracker's log files on a simulated machine into a
 * DiagnosticReport, and checks the helpers that read identities, trailer-data problems and
 * Unicode-aware patterns from log text. Each test builds a DiagnosticMachine, places files,
 * folders, links or modification times at Windows paths, and then runs the analysis through
 * analyze. The current-generation log lives under local app data and the first-generation log
 * under program data, and when both exist the current one is reported. Failures and warnings are
 * compared as whole ordered lists, so their order and wording are part of what is tested.
 */
#include <gtest/gtest.h>

#include "diagnostics/collection/diagnostic_patterns.h"
#include "diagnostics/collection/log_markers.h"
#include "diagnostics/collection/tracker_log_analysis.h"
#include "diagnostics/diagnostic_machine.h"

#include <re2/re2.h>

namespace rovendal::diagnostics {
namespace {

using testing::DiagnosticMachine;

// The current-generation log sits under environment()'s local_app_data folder; moving either base
// folder there moves the place the analysis looks.
constexpr const char* kV2Log = "C:\\Local\\Rovendal\\rovendal.log";
// The first-generation log sits under environment()'s program_data folder.
constexpr const char* kV1Log = "C:\\Data\\Rovendal\\last.log.txt";

DiagnosticEnvironment environment() {
  DiagnosticEnvironment env;
  env.local_app_data = platform::WinPath("C:\\Local");
  env.program_data = platform::WinPath("C:\\Data");
  return env;
}

// Fixes the clock at testing::kNow, so log ages computed from file dates are the same on every
// run.
DiagnosticReport analyze(DiagnosticMachine& m) {
  DiagnosticReport report;
  analyze_tracker_log(m.files(), environment(), from_unix_seconds(testing::kNow), report);
  return report;
}

TEST(TrackerLog, NoLogMeansNotDetectedAndNothingElse) {
  DiagnosticMachine m;
  const DiagnosticReport report = analyze(m);
  // With neither log present, the report has no tracker section and exactly one failure; none of
  // the checks that need a log run.
  EXPECT_FALSE(report.rovendal);
  EXPECT_EQ(report.failures, std::vector<std::string>{"Rovendal was not detected"});
}

TEST(TrackerLog, CurrentGenerationWithOnlyTheStartingLine) {
  DiagnosticMachine m;
  // Both logs exist, and the expected generation "v2" shows that the current-generation log wins
  // over the first-generation one.
  m.file(kV2Log, "Rovendal tracker starting version=2.1.0\n");
  m.file(kV1Log, "[Core] Tracker version: 1.0\n");
  const DiagnosticReport report = analyze(m);
  ASSERT_TRUE(report.rovendal);
  EXPECT_EQ(report.rovendal->generation, "v2");
  EXPECT_EQ(report.rovendal->version, "2.1.0");
  // Only the version marker is present, so the startup and authentication checks fail; no company
  // failure is expected for this generation.
  EXPECT_EQ(report.failures, (std::vector<std::string>{"Rovendal did not report successful startup",
                                                       "Rovendal authentication did not succeed"}));
  // A current-generation log without a shutdown marker still gives no warning, unlike the
  // first-generation case below.
  EXPECT_TRUE(report.warnings.empty());
  EXPECT_FALSE(report.rovendal->clean_shutdown);
}

TEST(TrackerLog, FirstGenerationCompaniesAndShutdown) {
  DiagnosticMachine m;
  // Spaces around the version, doubled spaces after the tag, and padded company names are all
  // trimmed; the third company line repeats the first and is counted once.
  m.file(kV1Log,
         "[Core] Tracker version:  1.9.3 \n"
         "[Core]  Detected Company: Acme Haulage (id 1)\n"
         "[Core] Detected Company: Beta (id 2)\n"
         "[Core] Detected Company:   Acme Haulage   (id 1)\n"
         "[SteamAuth] Login succeeded\n");
  const DiagnosticReport report = analyze(m);
  ASSERT_TRUE(report.rovendal);
  EXPECT_EQ(report.rovendal->generation, "v1");
  EXPECT_EQ(report.rovendal->version, "1.9.3");
  // Companies keep the order in which they were first seen, with duplicates removed after
  // trimming.
  EXPECT_EQ(report.rovendal->companies, (std::vector<std::string>{"Acme Haulage", "Beta"}));
  EXPECT_TRUE(report.rovendal->authenticated);
  EXPECT_EQ(report.rovendal->clean_shutdown, false);
  EXPECT_TRUE(report.failures.empty());
  // The log has no shutdown line, so the only finding is a warning rather than a failure.
  EXPECT_EQ(report.warnings, std::vector<std::string>{"Rovendal did not report a clean shutdown"});
}

TEST(TrackerLog, FirstGenerationFolderMustBeAFolder) {
  DiagnosticMachine m;
  // A file of the right name in another folder is not found.
  m.file("C:\\Data\\elsewhere\\last.log.txt", "x");
  m.file("C:\\Data\\file", "x");
  // C:\Data\Rovendal is a link to a file, not a folder, so the first-generation log under it is
  // not looked for.
  m.link("C:\\Data\\file", "C:\\Data\\Rovendal");
  EXPECT_FALSE(analyze(m).rovendal);
}

TEST(TrackerLog, EmptyFirstGenerationLog) {
  DiagnosticMachine m;
  // An empty log is treated as unreadable, yet it still counts as a detection, so the per-content
  // checks each add their own failure.
  m.file(kV1Log, "");
  const DiagnosticReport report = analyze(m);
  EXPECT_EQ(report.failures, (std::vector<std::string>{"Rovendal diagnostic log could not be read",
                                                       "Rovendal authentication did not succeed",
                                                       "No Rovendal company was detected"}));
  EXPECT_EQ(report.warnings, std::vector<std::string>{"Rovendal did not report a clean shutdown"});
}

TEST(TrackerLog, AgesToOneDecimal) {
  const struct {
    std::int64_t written;
    double minutes;
  } cases[] = {{testing::kNow + 60, -1.0},
               {testing::kNow - 1204, 20.1},
               {testing::kNow - 1200, 20.0},
               {testing::kNow - 27, 0.5}};
  for (const auto& c : cases) {
    DiagnosticMachine m;
    m.file(kV2Log, "x");
    m.date(kV2Log, c.written);
    EXPECT_EQ(analyze(m).rovendal->log_age_minutes, c.minutes) << c.written;
  }
}

TEST(TrackerLog, ALinkAtTheLogsNameIsNotRead) {
  DiagnosticMachine m;
  // The target holds a success line, so a true loaded_successfully would show that the link had
  // been followed.
  m.file("C:\\secret.txt", "Rovendal tracker loaded successfully\n");
  m.folder("C:\\Local\\Rovendal");
  m.link("C:\\secret.txt", kV2Log);
  const DiagnosticReport report = analyze(m);
  ASSERT_TRUE(report.rovendal);
  EXPECT_FALSE(report.rovendal->loaded_successfully);  // the linked file says it was
  // The log is still reported, at its own path, but it is read as if it could not be opened.
  EXPECT_EQ(report.rovendal->log_path.text(), kV2Log);
  EXPECT_EQ(report.failures.front(), "Rovendal diagnostic log could not be read");
}

TEST(TrackerLog, IdentityForms) {
  const struct {
    const char* text;
    std::optional<std::string> id;
    std::optional<std::string> name;
  } cases[] = {
      {"[core] LOGGED IN AS 76561198000000001 ( Ann )\nSteam: Connected - Bob (76561198000000002)",
       "76561198000000001", "Ann"},
      {"Steam:Connected -  Bob\u00a0 (76561198000000002)", "76561198000000002", "Bob"},
      {"[Core] Logged in as 7656119800000000 (short)", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto identity = tracker_log_identity(c.text);
    EXPECT_EQ(identity.has_value(), c.id.has_value()) << c.text;
    if (identity) {
      EXPECT_EQ(identity->steam_id, *c.id);
      EXPECT_EQ(identity->username, c.name);
    }
  }
}

TEST(TrackerLog, IncompleteTrailerData) {
  // The prefix matches in any case, with or without a space after the colon. Empty list items are
  // dropped, and job.name, listed on both lines, is kept once.
  auto blank = detect_incomplete_trailer_data(
      "Outbound payload has blank name fields at: job.name, , trailer.brand\n"
      "outbound payload has blank name fields at:job.name\n");
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->blank_name_fields, (std::vector<std::string>{"job.name", "trailer.brand"}));
  EXPECT_FALSE(blank->http_status);
  EXPECT_FALSE(blank->api_brand_null);

  auto rejected =
      detect_incomplete_trailer_data("Job submission permanently rejected with status 406");
  ASSERT_TRUE(rejected);
  EXPECT_TRUE(rejected->blank_name_fields.empty());
  EXPECT_EQ(rejected->http_status, 406);
  EXPECT_FALSE(rejected->api_brand_null);

  auto brand = detect_incomplete_trailer_data(
      "job submission HTTP 406 {\"brand\" : [ \"This field may not be null.\"]}");
  ASSERT_TRUE(brand);
  EXPECT_TRUE(brand->api_brand_null);
  EXPECT_FALSE(detect_incomplete_trailer_data("all good"));
}

// RE2 reads \s as ASCII; the diagnostic patterns keep Unicode white space and digits.
TEST(DiagnosticPatterns, WhiteSpaceAndDigitsAreUnicode) {
  // \s becomes a class of tab through carriage return, U+0085 and the \p{Z} separators. Inside a
  // negated class it is inlined without nested brackets, \d becomes \p{Nd}, and an escaped dot is
  // kept.
  EXPECT_EQ(with_unicode_classes(R"(a\sb[^\s]c\d\.)"),
            R"(a[\t-\r\x{85}\p{Z}]b[^\t-\r\x{85}\p{Z}]c\p{Nd}\.)");
  // An escaped \] does not close the class, so the \s after it is still rewritten as a class
  // member.
  EXPECT_EQ(with_unicode_classes(R"([\]\s])"), R"([\]\t-\r\x{85}\p{Z}])");
  // The no-break space ends the version capture, just as an ASCII space would.
  const std::string no_break = "Rovendal tracker starting version=2.1.0\u00a0more";
  EXPECT_EQ(first_capture(no_break, log_marker(Marker::v2_version)), "2.1.0");
  // An em space and an ideographic space stand in for the white space in the marker.
  EXPECT_TRUE(matches("Authentication successful\u2003-\u3000online mode",
                      log_marker(Marker::v2_authenticated)));
  EXPECT_TRUE(
      matches("Authentication successful \x0b- online mode", log_marker(Marker::v2_authenticated)));
}

}  // namespace
}  // namespace rovendal::diagnostics
