/*
 * Finds and analyses the tracker's diagnostic log for the report. analyze_tracker_log locates the
 * log and reads its tail. It then passes the text through identity extraction, generation-specific
 * marker reading and the failure checks, and, for "v2" only, the incomplete-trailer detection,
 * before storing the facts in the report. The generation string chosen when the log is located
 * steers which markers are read and which checks apply. A log that cannot be read is analysed as
 * an empty text, so every step still runs.
 */
#include "diagnostics/collection/tracker_log_analysis.h"

#include <algorithm>

#include <re2/re2.h>

#include "base/white_space.h"
#include "diagnostics/collection/diagnostic_patterns.h"
#include "diagnostics/collection/log_markers.h"
#include "diagnostics/collection/log_reading.h"
#include "files/entry_checks.h"

namespace rovendal::diagnostics {

namespace {

const re2::RE2& identity_logged_in_pattern() {
  static const auto pattern =
      compile_diagnostic_pattern(R"((?i)\[Core\]\s+Logged in as\s+(\d{17})\s+\(([^)]+)\))");
  return *pattern;
}

const re2::RE2& identity_connected_pattern() {
  static const auto pattern =
      compile_diagnostic_pattern(R"((?i)Steam:\s*Connected\s*-\s*(.*?)\s*\((\d{17})\))");
  return *pattern;
}

const re2::RE2& blank_name_fields_pattern() {
  static const auto pattern =
      compile_diagnostic_pattern(R"((?i)Outbound payload has blank name fields at:\s*([^\r\n]+))");
  return *pattern;
}

const re2::RE2& brand_null_pattern() {
  static const auto pattern = compile_diagnostic_pattern(
      R"re((?m)job submission HTTP\s+406.*?"brand"\s*:\s*\[\s*"This field may not be null\.)re");
  return *pattern;
}

const re2::RE2& rejected_406_pattern() {
  static const auto pattern =
      compile_diagnostic_pattern(R"((?m)Job submission permanently rejected with status\s+406)");
  return *pattern;
}

std::string trimmed(std::string_view text) {
  return std::string(trim_unicode_white_space(text));
}

void add_once(std::vector<std::string>& list, std::string text) {
  // A linear search keeps first-seen order and drops only exact duplicates, so texts that differ
  // only in case both stay.
  if (std::find(list.begin(), list.end(), text) == list.end())
    list.push_back(std::move(text));
}

struct LocatedLog {
  std::string generation;
  platform::WinPath folder;
  platform::WinPath file;
  std::string file_name;
};

std::optional<LocatedLog> locate_tracker_log(platform::FileSystem& files,
                                             const DiagnosticEnvironment& environment) {
  // The LOCALAPPDATA log is tried first and wins even when a ProgramData log also exists; an
  // unknown environment folder skips that candidate.
  if (environment.local_app_data) {
    const platform::WinPath folder = environment.local_app_data->join("Rovendal");
    const platform::WinPath file = folder.join("rovendal.log");
    if (is_regular_file(files, file))
      return LocatedLog{"v2", folder, file, "rovendal.log"};
  }
  if (environment.program_data) {
    const platform::WinPath folder = environment.program_data->join("Rovendal");
    const platform::WinPath file = folder.join("last.log.txt");
    if (is_directory(files, folder) && is_regular_file(files, file))
      return LocatedLog{"v1", folder, file, "last.log.txt"};
  }
  return std::nullopt;
}

void read_markers(std::string_view text, TrackerLogFacts& facts) {
  if (facts.generation == "v2") {
    facts.version = first_capture(text, log_marker(Marker::v2_version));
    facts.game_id = first_capture(text, log_marker(Marker::v2_game_id));
    facts.loaded_successfully = matches(text, log_marker(Marker::v2_loaded));
    facts.authenticated = matches(text, log_marker(Marker::v2_authenticated));
    return;
  }
  facts.version = first_capture(text, log_marker(Marker::v1_version));
  // First-generation logs are not checked for a startup marker, so startup always counts as
  // successful for them.
  facts.loaded_successfully = true;
  facts.authenticated = matches(text, log_marker(Marker::v1_authenticated));
  facts.clean_shutdown = matches(text, log_marker(Marker::v1_clean_shutdown));
  // Each company capture is trimmed before de-duplication, so names that differ only in
  // surrounding white space are listed once.
  for (const CaptureGroups& company : all_captures(text, log_marker(Marker::v1_company)))
    add_once(facts.companies, trimmed(company.first));
}

void add_tracker_findings(std::string_view text, const TrackerLogFacts& facts,
                          DiagnosticReport& report) {
  // The checks are independent. An empty text yields the read failure plus the missing-marker
  // failures, three for either generation.
  if (text.empty())
    report.failures.push_back("Rovendal diagnostic log could not be read");
  if (!facts.loaded_successfully)
    report.failures.push_back("Rovendal did not report successful startup");
  if (!facts.authenticated)
    report.failures.push_back("Rovendal authentication did not succeed");
  if (facts.generation == "v1" && facts.companies.empty())
    report.failures.push_back("No Rovendal company was detected");
  if (facts.generation == "v1" && facts.clean_shutdown == false)
    report.warnings.push_back("Rovendal did not report a clean shutdown");
}

}  // namespace

std::optional<LogIdentity> tracker_log_identity(std::string_view log_text) {
  if (auto found = first_match(log_text, identity_logged_in_pattern()))
    return LogIdentity{found->first, trimmed(found->second)};
  if (auto found = first_match(log_text, identity_connected_pattern()))
    return LogIdentity{found->second, trimmed(found->first)};
  return std::nullopt;
}

std::optional<DiagnosticIssue> detect_incomplete_trailer_data(std::string_view log_text) {
  std::vector<std::string> fields;
  for (const CaptureGroups& line : all_captures(log_text, blank_name_fields_pattern())) {
    std::string_view rest = line.first;
    // Splits the captured list on commas, trimming each piece and skipping empty ones, so "brand,
    // model,,brand" gives brand and model. The last piece is stored before the npos check ends the
    // loop.
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string piece = trimmed(rest.substr(0, comma));
      if (!piece.empty())
        add_once(fields, piece);
      if (comma == std::string_view::npos)
        break;
      rest.remove_prefix(comma + 1);
    }
  }
  const bool brand_null = matches(log_text, brand_null_pattern());
  const bool rejected = matches(log_text, rejected_406_pattern());
  // Any one of the three signals raises the issue. The 406 status comes only from the two
  // rejection patterns, so blank fields alone leave it unset.
  if (fields.empty() && !brand_null && !rejected)
    return std::nullopt;
  DiagnosticIssue issue;
  issue.code = "TRAILER_DATA_INCOMPLETE";
  issue.severity = "warning";
  issue.description =
      "A job submission was rejected because trailer information appears incomplete.";
  if (brand_null || rejected)
    issue.http_status = 406;
  issue.blank_name_fields = std::move(fields);
  issue.api_brand_null = brand_null;
  issue.possible_mod_related = true;
  return issue;
}

void analyze_tracker_log(platform::FileSystem& files, const DiagnosticEnvironment& environment,
                         SystemTime now, DiagnosticReport& report) {
  const std::optional<LocatedLog> located = locate_tracker_log(files, environment);
  if (!located) {
    report.failures.push_back("Rovendal was not detected");
    return;
  }
  TrackerLogFacts facts;
  // The generation must be set before read_markers and add_tracker_findings, which both branch on
  // it.
  facts.generation = located->generation;
  facts.installation_path = located->folder;
  facts.log_path = located->file;
  facts.log_file_name = located->file_name;
  // The text lives only while it is analysed; a log that cannot be read is an empty text.
  std::string text;
  if (Result<TextTail> tail = read_log_tail(files, located->file); tail.ok()) {
    text = std::move(tail->text);
    facts.log_read = true;
    facts.log_truncated = tail->truncated;
  }
  // The age is taken from the file even when its text could not be read.
  facts.log_age_minutes = file_age_minutes(files, located->file, now);

  report.tracker_identity = tracker_log_identity(text);
  read_markers(text, facts);
  add_tracker_findings(text, facts, report);
  if (facts.generation == "v2") {
    if (std::optional<DiagnosticIssue> issue = detect_incomplete_trailer_data(text))
      report.issues.push_back(std::move(*issue));
  }
  // The facts are moved into the report last, after every step has read them.
  report.rovendal = std::move(facts);
}

}  // namespace rovendal::diagnostics
