// Building packages: what goes in, what only warns, and that a failed package leaves nothing
// behind and never a broken archive.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "diagnostics/archive_readers.h"
#include "diagnostics/collection/collect_diagnostics.h"
#include "diagnostics/collection/diagnostic_environment.h"
#include "diagnostics/collection/log_reading.h"
#include "diagnostics/package/package_assembly.h"
#include "diagnostics/redaction/redaction.h"
#include "diagnostics/seeded_machine.h"
#include "platform/fault_injecting_file_system.h"

namespace rovendal::diagnostics {
namespace {

using testing::at;
using testing::DiagnosticMachine;

constexpr const char* kDestination = "C:\\Users\\User\\Desktop\\pkg.zip";
const std::string kJobs = at(testing::kEts2, "bin\\win_x64\\rovendal_jobs");

class PackageAssembly : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::seed_full_machine(m_);
    m_.folder("C:\\Users\\User\\Desktop");
  }

  Result<DiagnosticPackageResult> build(platform::FileSystem& files, bool stale_override = false) {
    const DiagnosticEnvironment environment = diagnostic_environment(m_.machine(), NetworkConfig{});
    DiagnosticReport report = collect_diagnostics(m_.machine(), environment);
    return build_diagnostic_package(files, std::move(report), environment,
                                    platform::WinPath(kDestination), stale_override);
  }
  Result<DiagnosticPackageResult> build(bool stale_override = false) {
    return build(m_.files(), stale_override);
  }

  std::string host(std::string_view path) const { return m_.host(path); }

  DiagnosticMachine m_;
};

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

TEST_F(PackageAssembly, StaleOverrideWarningComesFirstOnlyWhenALogIsStale) {
  // The ATS log is 25 minutes old but not primary; make the primary one stale too.
  m_.date(at(testing::kDocuments, "Euro Truck Simulator 2\\game.log.txt"), testing::kNow - 25 * 60);
  auto with = build(true);
  ASSERT_TRUE(with.ok()) << with.error().full_text();
  ASSERT_FALSE(with->warnings.empty());
  EXPECT_EQ(with->warnings.front(),
            "User continued with logs older than the recommended 20-minute window");
  auto without = build(false);
  ASSERT_TRUE(without.ok());
  EXPECT_FALSE(contains(without->warnings,
                        "User continued with logs older than the recommended 20-minute window"));
}

TEST_F(PackageAssembly, OnlyTheFiveNewestArchivedLogsAreStored) {
  const std::string archive = at(testing::kLocalAppData, "Rovendal\\archive");
  std::filesystem::remove_all(host(archive));
  const char* names[] = {"a.log", "b.log", "c.log", "d.log", "e.log", "f.log", "A.LOG"};
  for (int i = 0; i < 7; ++i)
    m_.file(at(archive, names[i]), names[i], 100 * (7 - i));
  m_.file(at(archive, "b.log.txt"), "x", 1);
  m_.folder(at(archive, "dir.log"));
  m_.host_file(archive, "G.LOG", "newest", 50);
  auto built = build();
  ASSERT_TRUE(built.ok()) << built.error().full_text();
  const auto entries = testing::read_archive(host(kDestination));
  std::vector<std::string> archived;
  for (const std::string& name : entries.names) {
    if (name.starts_with("Rovendal/archive/"))
      archived.push_back(name);
  }
  // "A.LOG" landed on "a.log": names ignore letter case here, as on Windows.
  EXPECT_EQ(archived, (std::vector<std::string>{"Rovendal/archive/G.LOG", "Rovendal/archive/a.log",
                                                "Rovendal/archive/f.log", "Rovendal/archive/e.log",
                                                "Rovendal/archive/d.log"}));
}

TEST_F(PackageAssembly, TrackerSettingsLimitAndLinks) {
  const std::string settings = at(testing::kRoamingAppData, "Rovendal\\tracker-settings.json");
  m_.file(settings, std::string(65'537, ' '));
  auto too_big = build();
  ASSERT_TRUE(too_big.ok());
  EXPECT_TRUE(
      contains(too_big->warnings,
               "Tracker settings file could not be included: file is larger than 65536 bytes"));

  m_.file(settings, std::string(65'536, ' '));
  ASSERT_TRUE(build().ok());
  EXPECT_EQ(testing::read_archive(host(kDestination))["Rovendal/tracker-settings.json"].size(),
            65'536u);

  std::filesystem::remove(host(settings));
  m_.file("C:\\elsewhere\\settings.json", "{}");
  m_.link("C:\\elsewhere\\settings.json", settings);
  auto linked = build();
  ASSERT_TRUE(linked.ok());
  const auto entries = testing::read_archive(host(kDestination));
  EXPECT_FALSE(entries.bytes.count("Rovendal/tracker-settings.json"));
  for (const std::string& warning : linked->warnings)
    EXPECT_FALSE(warning.starts_with("Tracker settings file")) << warning;
}

TEST_F(PackageAssembly, AJobFileThatVanishedIsSkippedWithAWarning) {
  const DiagnosticEnvironment environment = diagnostic_environment(m_.machine(), NetworkConfig{});
  DiagnosticReport report = collect_diagnostics(m_.machine(), environment);
  const std::uint64_t inventory_skipped = report.jobs.skipped_count();
  const std::string gone = at(kJobs, "active\\job-1.json");
  std::filesystem::remove(host(gone));
  auto built = build_diagnostic_package(m_.files(), std::move(report), environment,
                                        platform::WinPath(kDestination), false);
  ASSERT_TRUE(built.ok()) << built.error().full_text();
  EXPECT_TRUE(contains(built->warnings, "1 job file(s) could not be read"));
  EXPECT_EQ(built->job_files_skipped, inventory_skipped + 1);
  EXPECT_EQ(built->job_files_included, 6u);
  const auto entries = testing::read_archive(host(kDestination));
  EXPECT_NE(entries["diagnostic.txt"].find("  Skipped: " + gone + " (could not be read: open " +
                                           gone + ")"),
            std::string::npos)
      << entries["diagnostic.txt"];
}

// The inventory measured the file; the package measures the file it opens again.
TEST_F(PackageAssembly, AJobFileThatGrewPastTheLimitIsSkippedWithItsSize) {
  const DiagnosticEnvironment environment = diagnostic_environment(m_.machine(), NetworkConfig{});
  DiagnosticReport report = collect_diagnostics(m_.machine(), environment);
  const std::string grown = at(kJobs, "active\\job-1.json");
  std::filesystem::resize_file(host(grown), 16 * 1024 * 1024 + 1);
  auto built = build_diagnostic_package(m_.files(), std::move(report), environment,
                                        platform::WinPath(kDestination), false);
  ASSERT_TRUE(built.ok()) << built.error().full_text();
  EXPECT_TRUE(contains(built->warnings, "1 job file(s) could not be read"));
  const auto entries = testing::read_archive(host(kDestination));
  EXPECT_NE(entries["diagnostic.txt"].find("  Skipped: " + grown +
                                           " (could not be read: file is larger than 16777216 "
                                           "bytes)"),
            std::string::npos)
      << entries["diagnostic.txt"];
}

TEST_F(PackageAssembly, APipeAmongTheJobFilesNeverHoldsThePackageUp) {
  ASSERT_EQ(mkfifo(host(at(kJobs, "active\\pipe.json")).c_str(), 0600), 0);
  auto built = build();
  ASSERT_TRUE(built.ok()) << built.error().full_text();
  EXPECT_TRUE(contains(built->warnings, "1 job file(s) could not be read"));
}

TEST_F(PackageAssembly, LinkedLogsAreNotFollowed) {
  const std::string log = at(testing::kLocalAppData, "Rovendal\\rovendal.log");
  m_.file("C:\\secret.txt", "token=do-not-ship\n");
  std::filesystem::remove(host(log));
  m_.link("C:\\secret.txt", log);
  auto built = build();
  ASSERT_TRUE(built.ok()) << built.error().full_text();
  EXPECT_TRUE(contains(built->failures, "Rovendal diagnostic log could not be read"));
  const auto entries = testing::read_archive(host(kDestination));
  EXPECT_EQ(entries["Rovendal/rovendal.log"], "");
}

// Names that only differ in letter case (a case-sensitive folder, or files copied from another
// system) would be one entry name in the archive.
TEST_F(PackageAssembly, NamesThatCollideInTheArchiveAreKeptApart) {
  m_.host_file(kJobs, "STATE.JSON", "{\"upper\":1}", 900);
  m_.host_file(kJobs, "State.Json", "{\"mixed\":1}", 900);
  auto built = build();
  ASSERT_TRUE(built.ok()) << built.error().full_text();
  EXPECT_TRUE(contains(built->warnings,
                       "2 file(s) were stored under a changed name because another file had the "
                       "same name in the package"));
  const auto entries = testing::read_archive(host(kDestination));
  const std::string folder = "Jobs/Euro Truck Simulator 2/rovendal_jobs/";
  for (const char* name : {"STATE.JSON", "State (2).Json", "state (3).json"})
    EXPECT_TRUE(entries.bytes.count(folder + name)) << name;
  EXPECT_NE(entries["diagnostic.json"].find("\"archive_path\": \"" + folder + "state (3).json\""),
            std::string::npos);
}

// Job files are the user's own files, stored under their own names: the reports name each entry
// as the package holds it, however much a name looks like a credential, while a text the reports
// copy from a log keeps its redaction.
TEST_F(PackageAssembly, TheReportsNameJobFilesAsThePackageHoldsThem) {
  const struct {
    const char* path;  // below the job folder
    const char* relative_path;
    const char* bucket;
  } cases[] = {
      {"token=abc.json", "token=abc.json", "(root)"},
      {"secret=s1\\job.json", "secret=s1/job.json", "secret=s1"},
      {"car_jobs\\apikey=k2\\password=p3.json", "car_jobs/apikey=k2/password=p3.json",
       "car_jobs/apikey=k2"},
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl.json",
       "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl.json", "(root)"},
  };
  for (const auto& c : cases)
    m_.file(at(kJobs, c.path), "{}", 600);
  const std::string tracker = at(testing::kLocalAppData, "Rovendal\\rovendal.log");
  m_.file(tracker, "Rovendal tracker starting version=2.1.0?token=leak1\n", 60);
  auto built = build();
  ASSERT_TRUE(built.ok()) << built.error().full_text();
  const auto entries = testing::read_archive(host(kDestination));
  const nlohmann::json report = nlohmann::json::parse(entries["diagnostic.json"]);
  const std::string& text = entries["diagnostic.txt"];
  const nlohmann::json& files = report["jobs"]["locations"][0]["files"];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto file = std::find_if(files.begin(), files.end(), [&](const nlohmann::json& file) {
      return file["relative_path"] == c.relative_path;
    });
    ASSERT_NE(file, files.end()) << files.dump(1);
    const std::string archive_path = (*file)["archive_path"];
    EXPECT_EQ(archive_path,
              std::string("Jobs/Euro Truck Simulator 2/rovendal_jobs/") + c.relative_path);
    EXPECT_EQ(entries[archive_path], "{}");
    EXPECT_EQ((*file)["bucket"], c.bucket);
    EXPECT_NE(text.find("\r\n  " + std::string(c.bucket) + ": "), std::string::npos) << text;
  }
  EXPECT_EQ(report["rovendal"]["version"], "2.1.0?token=[REDACTED]");
  EXPECT_EQ(text.find("leak1"), std::string::npos) << text;
  EXPECT_NE(text.find("Version: 2.1.0?token=[REDACTED]\r\n"), std::string::npos) << text;
}

TEST_F(PackageAssembly, ALeftoverOrPlantedPartialFileIsReplacedNeverWrittenThrough) {
  const std::string partial = std::string(kDestination) + ".partial";
  m_.file("C:\\victim.txt", "keep me");
  m_.link("C:\\victim.txt", partial);
  ASSERT_TRUE(build().ok());
  EXPECT_EQ(m_.read_windows("C:\\victim.txt"), "keep me");
  EXPECT_FALSE(std::filesystem::exists(host(partial)));

  m_.file(partial, "leftover of a crashed run");
  ASSERT_TRUE(build().ok());
  EXPECT_FALSE(std::filesystem::exists(host(partial)));
  testing::read_archive(host(kDestination));
}

TEST_F(PackageAssembly, AHardLinkedLeftoverLosesOnlyItsName) {
  const std::string partial = std::string(kDestination) + ".partial";
  m_.file("C:\\Users\\User\\Documents\\thesis.docx", "years of work");
  ASSERT_EQ(::link(host("C:\\Users\\User\\Documents\\thesis.docx").c_str(), host(partial).c_str()),
            0);
  auto built = build();
  ASSERT_TRUE(built.ok()) << built.error().full_text();
  EXPECT_EQ(m_.read_windows("C:\\Users\\User\\Documents\\thesis.docx"), "years of work");
  EXPECT_FALSE(std::filesystem::exists(host(partial)));
  testing::read_archive(host(kDestination));
}

// Host names that read as paths of their own (up and out of the folder, another drive, the host's
// root) in the job folder and in the tracker's archive folder: the package holds none of the
// bytes they point at.
TEST_F(PackageAssembly, ListedNamesNeverReachOutsideTheirFolder) {
  const std::string archive = at(testing::kLocalAppData, "Rovendal\\archive");
  std::string root_from_z = "Z:";
  for (char c : m_.root())
    root_from_z += c == '/' ? '\\' : c;
  for (const char* outside :
       {"D:\\SteamLibrary\\steamapps\\common\\Euro Truck Simulator 2\\bin\\win_x64\\sibling.txt",
        "D:\\x", "C:\\outside.txt", "C:\\Users\\User\\AppData\\Local\\Rovendal\\sibling.log",
        "C:\\x.log", "C:\\outside.log"})
    m_.file(outside, "OUTSIDE-BYTES");
  for (const std::string extension : {".txt", ".log"}) {
    const std::string folder = extension == ".txt" ? kJobs : archive;
    for (const std::string& name :
         {"..\\sibling" + extension, "..\\..\\..\\..\\..\\..\\..\\x" + extension,
          "C:\\outside" + extension, "C:outside" + extension, "\\\\?\\C:\\outside" + extension,
          "Z:\\tmp\\secret" + extension, root_from_z + "\\drive_c\\outside" + extension})
      m_.host_file(folder, name, "inside", 1);
  }
  auto built = build();
  ASSERT_TRUE(built.ok()) << built.error().full_text();
  const auto entries = testing::read_archive(host(kDestination));
  for (const auto& [name, bytes] : entries.bytes)
    EXPECT_EQ(bytes.find("OUTSIDE-BYTES"), std::string::npos) << name;
  std::vector<std::string> archived;
  for (const std::string& name : entries.names) {
    if (name.starts_with("Rovendal/archive/"))
      archived.push_back(name);
  }
  EXPECT_EQ(archived, (std::vector<std::string>{"Rovendal/archive/2025-03-06.LOG",
                                                "Rovendal/archive/2025-03-05.log"}));
  EXPECT_EQ(built->job_files_included, 7u);
}

TEST_F(PackageAssembly, APartialFileInUseByAnotherPackageIsNotShared) {
  const std::string partial = std::string(kDestination) + ".partial";
  m_.file(partial, "");
  auto held = m_.files().try_lock_file(platform::WinPath(partial));
  ASSERT_TRUE(held.ok() && *held != nullptr);
  auto built = build();
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().text(), "Could not create " + partial);
  EXPECT_FALSE(std::filesystem::exists(host(kDestination)));
}

TEST_F(PackageAssembly, EveryWriteFailureAbortsAndLeavesTheOldPackage) {
  // Bytes deflate cannot shrink, so the archive takes several writes of the output buffer.
  std::string noise;
  std::uint32_t state = 12345;
  for (int i = 0; i < 64 * 1024; ++i) {
    state = state * 1103515245 + 12345;
    noise.push_back(static_cast<char>(state >> 24));
  }
  m_.file(at(kJobs, "active\\noise.bin"), noise);
  m_.file(kDestination, "the previous package");
  platform::FaultInjectingFileSystem counting(m_.files());
  ASSERT_TRUE(build(counting).ok());
  const int writes = counting.writes();
  ASSERT_GT(writes, 2);
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE(n);
    m_.file(kDestination, "the previous package");
    platform::FaultInjectingFileSystem faulty(m_.files());
    faulty.fail_nth_write(n);
    auto built = build(faulty);
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(m_.read_windows(kDestination), "the previous package");
    EXPECT_FALSE(std::filesystem::exists(host(std::string(kDestination) + ".partial")));
  }
}

TEST_F(PackageAssembly, AFailedRenameKeepsTheOldFileAndRemovesThePartialOne) {
  m_.file(kDestination, "the previous package");
  platform::FaultInjectingFileSystem faulty(m_.files());
  faulty.fail_nth_rename(1);
  auto built = build(faulty);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().text(), std::string("Could not save ") + kDestination);
  EXPECT_EQ(m_.read_windows(kDestination), "the previous package");
  EXPECT_FALSE(std::filesystem::exists(host(std::string(kDestination) + ".partial")));
}

// Logs go into the package a piece at a time; what is stored is what redacting each whole log
// gives: secrets on lines on both sides of every piece's end, CR LF, bytes that are not UTF-8, a
// line of several MiB whose secret runs to its end, and a log past the tail limit.
TEST_F(PackageAssembly, LongLogsAreStoredAsRedactingThemWholeWould) {
  std::string log;
  for (int i = 0; log.size() < 5 * 1024 * 1024; ++i) {
    log += "[" + std::to_string(i) + "] job password=p" + std::to_string(i) + " \"token\": \"t" +
           std::to_string(i) + "\" Authorization: Bearer b" + std::to_string(i) +
           (i % 7 == 0 ? "\xFF\xC3\r\n" : "\n");
  }
  log += "\"password\":\"" + std::string(3 * 1024 * 1024, 'p') + " still the value\n";
  log += "after the long line api_key=k\nno line end token=last";

  const std::string tracker = at(testing::kLocalAppData, "Rovendal\\rovendal.log");
  const std::string error_log = at(testing::kLocalAppData, "Rovendal Installer\\error.log");
  const std::string game = at(testing::kDocuments, "Euro Truck Simulator 2\\game.log.txt");
  m_.file(tracker, m_.read_windows(tracker) + log);
  m_.file(error_log, log);
  // A game log longer than the tail that is read: a hole of zeros, then the log.
  {
    std::filesystem::resize_file(host(game), kLogTailLimit + 2 * 1024 * 1024);
    std::ofstream out(host(game), std::ios::binary | std::ios::app);
    out << log;
  }
  auto built = build();
  ASSERT_TRUE(built.ok()) << built.error().full_text();
  const auto entries = testing::read_archive(host(kDestination));
  const struct {
    const char* entry;
    std::string path;
  } stored[] = {{"Rovendal/rovendal.log", tracker},
                {"Installer/error.log", error_log},
                {"Game/game.log.txt", game},
                {"Game/Euro Truck Simulator 2/game.log.txt", game}};
  for (const auto& [entry, path] : stored) {
    Result<TextTail> tail = read_log_tail(m_.files(), platform::WinPath(path));
    ASSERT_TRUE(tail.ok()) << path;
    const std::string expected = redact_secrets(tail->text);
    EXPECT_GT(expected.size(), log.size() / 2) << entry;
    EXPECT_TRUE(entries[entry] == expected)
        << entry << ": " << entries[entry].size() << " bytes, expected " << expected.size();
  }
}

// The package reads the analysed logs again, as the collection read them, rather than keeping their
// texts: each entry is what the log's tail gives when the package is written, empty when the log
// can no longer be read (as the analysis takes such a log for an empty text), while the reports
// keep what the collection found.
TEST_F(PackageAssembly, AnalysedLogsAreReadAgainWhenThePackageIsWritten) {
  const std::string tracker = at(testing::kLocalAppData, "Rovendal\\rovendal.log");
  const std::string game = at(testing::kDocuments, "Euro Truck Simulator 2\\game.log.txt");
  // A UTF-16LE log told by its mark, with a run of NULs so long that its tail starts inside it: the
  // tail's first line, the NULs and all, is left out.
  const auto utf16 = [](std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  const std::string long_utf16 = "\xFF\xFE" + utf16(u"head\n") + std::string(kLogTailLimit, '\0') +
                                 utf16(u"first token=t1\nsecond \u00E9 password=p2\r\nthird\n");
  // A log that cannot be read again leaves an empty entry and says so, once per log.
  const struct {
    const char* what;
    std::function<void(DiagnosticMachine& m, const std::string& path)> change;
    std::string stored;
    bool warned;
  } cases[] = {
      {"removed",
       [](DiagnosticMachine& m, const std::string& path) { std::filesystem::remove(m.host(path)); },
       "", true},
      {"a link in its place",
       [](DiagnosticMachine& m, const std::string& path) {
         std::filesystem::remove(m.host(path));
         m.file("C:\\secret.txt", "token=do-not-ship\n");
         m.link("C:\\secret.txt", path);
       },
       "", true},
      {"rewritten in UTF-16, longer than the tail",
       [&](DiagnosticMachine& m, const std::string& path) { m.file(path, long_utf16); },
       "second \u00E9 password=[REDACTED]\r\nthird\n", false},
  };
  const auto warned = [](const std::vector<std::string>& warnings, std::string_view start) {
    return std::count_if(warnings.begin(), warnings.end(),
                         [&](const std::string& w) { return w.starts_with(start); });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiagnosticMachine m;
    testing::seed_full_machine(m);
    m.folder("C:\\Users\\User\\Desktop");
    const DiagnosticEnvironment environment = diagnostic_environment(m.machine(), NetworkConfig{});
    DiagnosticReport report = collect_diagnostics(m.machine(), environment);
    const std::vector<std::string> failures = report.failures;
    c.change(m, tracker);
    c.change(m, game);
    auto built = build_diagnostic_package(m.files(), std::move(report), environment,
                                          platform::WinPath(kDestination), false);
    ASSERT_TRUE(built.ok()) << built.error().full_text();
    EXPECT_EQ(built->failures, failures);
    EXPECT_EQ(warned(built->warnings, "Rovendal log could not be included: "), c.warned ? 1 : 0);
    EXPECT_EQ(warned(built->warnings, "Euro Truck Simulator 2 game log could not be included: "),
              c.warned ? 1 : 0);
    const auto entries = testing::read_archive(m.host(kDestination));
    EXPECT_EQ(entries["Rovendal/rovendal.log"], c.stored);
    EXPECT_EQ(entries["Game/game.log.txt"], c.stored);
    const nlohmann::json json = nlohmann::json::parse(entries["diagnostic.json"]);
    EXPECT_EQ(json["rovendal"]["version"], "2.1.0");
    EXPECT_EQ(json["game"]["version"], "1.53.2.4s");
  }
}

TEST_F(PackageAssembly, APackageWithNothingWrongPasses) {
  DiagnosticMachine clean;
  clean.folder("C:\\Users\\User\\Desktop");
  const DiagnosticEnvironment environment =
      diagnostic_environment(clean.machine(), NetworkConfig{});
  DiagnosticReport report = collect_diagnostics(clean.machine(), environment);
  report.failures.clear();
  report.warnings.clear();
  auto built = build_diagnostic_package(clean.files(), std::move(report), environment,
                                        platform::WinPath(kDestination), false);
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(built->result, "pass");
  const auto entries = testing::read_archive(clean.host(kDestination));
  EXPECT_NE(entries["diagnostic.txt"].find("Overall Result: PASS\r\n"), std::string::npos);
  EXPECT_NE(entries["diagnostic.json"].find("\"result\": \"pass\""), std::string::npos);
}

}  // namespace
}  // namespace rovendal::diagnostics
