// The reports of a full and of an empty machine, byte for byte against the golden files, read
// back from a real package by Python's zipfile after unzip, zipinfo and bsdtar accepted it.

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "diagnostics/archive_readers.h"
#include "diagnostics/collection/collect_diagnostics.h"
#include "diagnostics/collection/diagnostic_environment.h"
#include "diagnostics/package/package_assembly.h"
#include "diagnostics/redaction/redaction.h"
#include "diagnostics/seeded_machine.h"
#include "diagnostics/zip_independent_readers.h"

namespace rovendal::diagnostics {
namespace {

using testing::DiagnosticMachine;

// The folder comes from the ROVENDAL_DIAGNOSTICS_GOLDEN_DIR macro, joined to the file name with a
// slash.
std::string golden_path(const std::string& name) {
  return std::string(ROVENDAL_DIAGNOSTICS_GOLDEN_DIR) + "/" + name;
}

// Compares with the golden file; ROVENDAL_UPDATE_GOLDEN=1 rewrites it instead.
void expect_golden(const std::string& name, const std::string& actual) {
  // Only the variable's presence is checked, so any value, even "0", rewrites the file and the
  // test passes without comparing.
  if (std::getenv("ROVENDAL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden_path(name), std::ios::binary) << actual;
    return;
  }
  EXPECT_EQ(actual, testing::read_host_bytes(golden_path(name))) << "golden file " << name;
}

// Pairs the summary that building the package returned with the entries the independent readers
// read back from the written zip.
struct Built {
  DiagnosticPackageResult result;
  testing::ArchiveEntries entries;
};

// One environment is computed and given to both collection and packaging, so both see the same
// machine state. On failure an empty Built is returned, so later lookups give the missing marker
// instead of crashing.
Built build_package(DiagnosticMachine& m, const std::string& destination, bool stale_override) {
  const DiagnosticEnvironment environment = diagnostic_environment(m.machine(), NetworkConfig{});
  DiagnosticReport report = collect_diagnostics(m.machine(), environment);
  auto result = build_diagnostic_package(m.files(), std::move(report), environment,
                                         platform::WinPath(destination), stale_override);
  EXPECT_TRUE(result.ok()) << result.error().full_text();
  if (!result.ok())
    return {};
  return Built{*result, testing::read_archive(m.host(destination))};
}

TEST(GoldenReport, FullMachine) {
  DiagnosticMachine m;
  testing::seed_full_machine(m);
  m.folder("C:\\Users\\User\\Desktop\\Support Files");
  // The destination holds spaces and parentheses in both the folder and the file name.
  const std::string destination = "C:\\Users\\User\\Desktop\\Support Files\\pkg (1).zip";
  const Built built = build_package(m, destination, true);

  expect_golden("full-diagnostic.json", built.entries["diagnostic.json"]);
  expect_golden("full-diagnostic.txt", built.entries["diagnostic.txt"]);

  // Every entry, in order, as the four independent readers must read and extract it: logs
  // redacted, everything else byte for byte, the reports as the golden files hold them.
  const std::string jobs = std::string(testing::kEts2) + "\\bin\\win_x64\\rovendal_jobs\\";
  const std::string jobs_entry = "Jobs/Euro Truck Simulator 2/rovendal_jobs/";
  const auto source = [&](const std::string& path) { return m.read_windows(path); };
  const auto redacted = [&](const std::string& path) { return redact_secrets(source(path)); };
  const std::string local = testing::kLocalAppData;
  const std::string documents = testing::kDocuments;
  // The list is in archive order: the tracker logs, the game logs, the settings, the installer
  // log, the seven job files sorted by path, and the two reports last. The tracker log is expected
  // without the first three bytes of the seeded log.
  const std::vector<test_support::ExpectedZipEntry> expected = {
      {"Rovendal/rovendal.log", redact_secrets(testing::full_tracker_log().substr(3))},
      {"Rovendal/archive/2025-03-06.LOG", redacted(local + "\\Rovendal\\archive\\2025-03-06.LOG")},
      {"Rovendal/archive/2025-03-05.log", redacted(local + "\\Rovendal\\archive\\2025-03-05.log")},
      {"Game/game.log.txt", redact_secrets(testing::full_game_log())},
      {"Game/Euro Truck Simulator 2/game.log.txt", redact_secrets(testing::full_game_log())},
      {"Game/American Truck Simulator/game.log.txt",
       redacted(documents + "\\American Truck Simulator\\game.log.txt")},
      {"Rovendal/tracker-settings.json",
       source(std::string(testing::kRoamingAppData) + "\\Rovendal\\tracker-settings.json")},
      {"Installer/error.log", redacted(local + "\\Rovendal Installer\\error.log")},
      {jobs_entry + "active/job-1.json", source(jobs + "active\\job-1.json")},
      {jobs_entry + "car_jobs/abc/car-2.json", source(jobs + "car_jobs\\abc\\car-2.json")},
      {jobs_entry + "car_jobs/car-1.json", source(jobs + "car_jobs\\car-1.json")},
      {jobs_entry + "completed/2025/job-2.json", source(jobs + "completed\\2025\\job-2.json")},
      {jobs_entry + "orphaned/job-3.json", source(jobs + "orphaned\\job-3.json")},
      {jobs_entry + "quarantined/job 4 (copy).json",
       source(jobs + "quarantined\\job 4 (copy).json")},
      {jobs_entry + "state.json", source(jobs + "state.json")},
      {"diagnostic.txt", testing::read_host_bytes(golden_path("full-diagnostic.txt"))},
      {"diagnostic.json", testing::read_host_bytes(golden_path("full-diagnostic.json"))},
  };
  // The readers here must extract exactly these names with exactly these bytes.
  test_support::expect_independent_readers_accept(m.host(destination), expected);
  std::vector<std::string> expected_names;
  for (const auto& entry : expected)
    expected_names.push_back(entry.name);
  // This checks that Python's zipfile listed the same names in the same order as the expected
  // list.
  EXPECT_EQ(built.entries.names, expected_names);

  // Logs are stored redacted, everything else byte for byte.
  EXPECT_EQ(built.entries["Rovendal/rovendal.log"],
            redact_secrets(testing::full_tracker_log().substr(3)));
  EXPECT_EQ(built.entries["Game/game.log.txt"], redact_secrets(testing::full_game_log()));
  EXPECT_EQ(built.entries["Game/Euro Truck Simulator 2/game.log.txt"],
            built.entries["Game/game.log.txt"]);
  EXPECT_EQ(built.entries["Installer/error.log"],
            redact_secrets(m.read_windows(local + "\\Rovendal Installer\\error.log")));
  EXPECT_EQ(
      built.entries["Rovendal/tracker-settings.json"],
      m.read_windows(std::string(testing::kRoamingAppData) + "\\Rovendal\\tracker-settings.json"));
  // Neither seeded string may survive redaction anywhere in the stored tracker log.
  EXPECT_EQ(built.entries["Rovendal/rovendal.log"].find("abc123"), std::string::npos);
  EXPECT_EQ(built.entries["Rovendal/rovendal.log"].find("sk-live-999"), std::string::npos);

  EXPECT_EQ(built.result.path, destination);
  // The seeded game log names an unexpected executable, so the package result is "fail" with that
  // single failure.
  EXPECT_EQ(built.result.result, "fail");
  EXPECT_EQ(built.result.failures,
            std::vector<std::string>{"game.log.txt was produced by an unexpected game executable"});
  // The seven included job files match the seven job entries above; the one skipped file does not
  // reach the archive.
  EXPECT_EQ(built.result.job_files_included, 7u);
  EXPECT_EQ(built.result.job_files_skipped, 1u);
  // The reported size must equal the byte count of the zip on the host.
  EXPECT_EQ(built.result.size_bytes, testing::read_host_bytes(m.host(destination)).size());
}

// No seeding is done: only the Desktop folder exists, and the package is built without the
// override that the full machine uses.
TEST(GoldenReport, EmptyMachine) {
  DiagnosticMachine m;
  const std::string destination = "C:\\Users\\User\\Desktop\\empty.zip";
  m.folder("C:\\Users\\User\\Desktop");
  const Built built = build_package(m, destination, false);
  expect_golden("empty-diagnostic.json", built.entries["diagnostic.json"]);
  expect_golden("empty-diagnostic.txt", built.entries["diagnostic.txt"]);
  // Looking for saved game folders on a machine without the Manager's registration logs that.
  EXPECT_EQ(built.entries.names,
            (std::vector<std::string>{"Installer/error.log", "diagnostic.txt", "diagnostic.json"}));
  // An empty machine still counts as "fail", and no job files are found.
  EXPECT_EQ(built.result.result, "fail");
  EXPECT_EQ(built.result.job_files_included, 0u);
}

}  // namespace
}  // namespace rovendal::diagnostics
