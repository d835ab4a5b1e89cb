// The diagnostic commands through the real rovendal-installer --ipc-stdio.

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "diagnostics/archive_readers.h"
#include "diagnostics/program_environment.h"
#include "diagnostics/seeded_machine.h"
#include "support/ipc_stdio_session.h"

namespace rovendal::diagnostics {
namespace {

using nlohmann::json;
using test_support::IpcStdioSession;
using testing::DiagnosticMachine;
using testing::program_environment;

// The installer's error log (looking for saved game folders on these unregistered machines
// writes to it; the diagnostic commands' own refusals must not).
std::string error_log(const DiagnosticMachine& m) {
  return testing::read_host_bytes(
      m.host("C:\\Users\\User\\AppData\\Local\\Rovendal Installer\\error.log"));
}

std::vector<json> recorded_commands(const DiagnosticMachine& m) {
  std::vector<json> commands;
  std::ifstream in(m.root() + "/runner/commands.jsonl");
  for (std::string line; std::getline(in, line);)
    commands.push_back(json::parse(line));
  return commands;
}

TEST(DiagnosticCommands, PreflightSummarisesTheFullCollection) {
  DiagnosticMachine m;
  testing::seed_full_machine(m);
  IpcStdioSession session(program_environment(m));
  const json reply = session.call("get_diagnostic_preflight");
  ASSERT_TRUE(reply.contains("ok")) << reply;
  const json& preflight = reply["ok"];
  std::vector<std::string> keys;
  for (const auto& [key, value] : preflight.items())
    keys.push_back(key);
  EXPECT_EQ(keys.size(), 9u);
  EXPECT_EQ(preflight["rovendal_detected"], true);
  EXPECT_EQ(preflight["game_name"], "Euro Truck Simulator 2");
  EXPECT_TRUE(preflight["rovendal_log_age_minutes"].is_number());
  EXPECT_TRUE(preflight["game_log_age_minutes"].is_number());
  EXPECT_EQ(preflight["freshness_limit_minutes"], 20.0);
  EXPECT_EQ(preflight["games_running"], json::array());
  EXPECT_EQ(preflight["installed_games"],
            json::parse(R"(["Euro Truck Simulator 2","American Truck Simulator"])"));
  EXPECT_EQ(preflight["job_file_count"], 7);
  EXPECT_EQ(session.finish(), 0);
}

TEST(DiagnosticCommands, PreflightOfAnEmptyMachine) {
  DiagnosticMachine m;
  IpcStdioSession session(program_environment(m));
  const json reply = session.call("get_diagnostic_preflight");
  EXPECT_EQ(reply["ok"], json::parse(R"({"rovendal_detected":false,"game_name":null,
              "rovendal_log_age_minutes":null,"game_log_age_minutes":null,"logs_stale":false,
              "freshness_limit_minutes":20.0,"games_running":[],"installed_games":[],
              "job_file_count":0})"))
      << reply;
}

struct OddDestination {
  std::string folder;
  std::string asked;    // what the page sends
  std::string written;  // the package path the reply names
};

TEST(DiagnosticCommands, PackagesGoWhereTheUserChoseWhateverTheName) {
  DiagnosticMachine m;
  testing::seed_full_machine(m);
  const std::vector<OddDestination> cases = {
      {"C:\\Users\\User\\Desktop\\Support & Co; 'x'",
       "  C:\\Users\\User\\Desktop\\Support & Co; 'x'\\pkg (1).ZIP  ",
       "C:\\Users\\User\\Desktop\\Support & Co; 'x'\\pkg (1).ZIP"},
      {"C:\\Users\\User\\Desktop\\Übergabe 支持",
       "C:\\Users\\User\\Desktop\\Übergabe 支持\\notes.txt",
       "C:\\Users\\User\\Desktop\\Übergabe 支持\\notes.txt.zip"},
      {"C:\\Users\\User\\Desktop\\dots", "C:\\Users\\User\\Desktop\\dots\\.zip",
       "C:\\Users\\User\\Desktop\\dots\\.zip.zip"},
      {"C:\\Users\\User\\Desktop\\percent", "C:\\Users\\User\\Desktop\\percent\\%TEMP% $HOME",
       "C:\\Users\\User\\Desktop\\percent\\%TEMP% $HOME.zip"},
      {"C:\\Out", "C:\\Out\\trail.zip\\", "C:\\Out\\trail.zip"},
      {"C:\\Out", "C:\\Out\\trail\\", "C:\\Out\\trail.zip"},
  };
  IpcStdioSession session(program_environment(m));
  for (const OddDestination& odd : cases) {
    SCOPED_TRACE(odd.asked);
    m.folder(odd.folder);
    const json reply = session.call("create_diagnostic_package",
                                    {{"destination", odd.asked}, {"continueWithStaleLogs", false}});
    ASSERT_TRUE(reply.contains("ok")) << reply;
    const json& result = reply["ok"];
    EXPECT_EQ(result["path"], odd.written);
    EXPECT_EQ(result["result"], "fail");
    EXPECT_EQ(result["job_files_included"], 7);
    EXPECT_EQ(result["job_files_skipped"], 1);
    const std::string host = m.host(odd.written);
    EXPECT_EQ(result["size_bytes"], testing::read_host_bytes(host).size());
    const testing::ArchiveEntries entries = testing::read_archive(host);
    EXPECT_EQ(entries.names.size(), 17u);
    EXPECT_FALSE(std::filesystem::exists(host + ".partial"));

    // Reveal selects the package in Explorer with its own quotes around the path.
    const json revealed = session.call("reveal_diagnostic_package");
    EXPECT_TRUE(revealed.contains("ok") && revealed["ok"].is_null()) << revealed;
  }
  const std::vector<json> commands = recorded_commands(m);
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back()["command_line"],
            "\"C:\\Windows\\explorer.exe\" /select,\"" + cases.back().written + "\"");
  EXPECT_EQ(session.finish(), 0);
}

TEST(DiagnosticCommands, RefusedDestinationsNameTheirProblem) {
  DiagnosticMachine m;
  m.folder("C:\\Users\\User\\Desktop\\pkg.zip");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"   ", "Choose where to save the diagnostic package"},
      {"pkg.zip", "The save location must be a full path"},
      {"C:pkg.zip", "The save location must be a full path"},
      {"\\pkg.zip", "The save location must be a full path"},
      {"C:\\", "The save location must include a file name"},
      {"C:\\missing\\pkg.zip", "The selected folder does not exist"},
      {"C:\\Users\\User\\Desktop\\pkg", "The selected file name is a folder"},
  };
  IpcStdioSession session(program_environment(m));
  for (const auto& [destination, message] : cases) {
    const json reply =
        session.call("create_diagnostic_package",
                     {{"destination", destination}, {"continueWithStaleLogs", false}});
    EXPECT_EQ(reply["err"], message) << destination;
  }
  // None of them was logged, and none left the busy flag set.
  EXPECT_EQ(error_log(m).find("diagnostic package"), std::string::npos) << error_log(m);
  const json made =
      session.call("create_diagnostic_package",
                   {{"destination", "C:\\Users\\User\\ok"}, {"continueWithStaleLogs", true}});
  EXPECT_EQ(made["ok"]["path"], "C:\\Users\\User\\ok.zip") << made;
  EXPECT_EQ(session.finish(), 0);
}

TEST(DiagnosticCommands, ASecondPackageWhileOneRunsIsRefusedAtOnce) {
  DiagnosticMachine m;
  testing::seed_full_machine(m);
  m.folder("C:\\gate");
  const std::string gate_host = m.host("C:\\gate\\pipe");
  ASSERT_EQ(mkfifo(gate_host.c_str(), 0600), 0);
  m.folder("C:\\Users\\User\\Desktop");
  auto environment = program_environment(m);
  environment["ROVENDAL_TEST_PACKAGE_GATE"] = "C:\\gate\\pipe";
  IpcStdioSession session(environment);
  session.send(
      1, "create_diagnostic_package",
      {{"destination", "C:\\Users\\User\\Desktop\\first.zip"}, {"continueWithStaleLogs", false}});
  // The first package waits at the gate (its pipe has no writer yet) with the flag held... unless
  // the second call took the flag first; either way exactly one of them is refused at once.
  session.send(
      2, "create_diagnostic_package",
      {{"destination", "C:\\Users\\User\\Desktop\\second.zip"}, {"continueWithStaleLogs", false}});
  const json refused = session.next_reply();
  EXPECT_EQ(refused["err"], "A diagnostic package is already being created") << refused;
  {
    std::ofstream open_gate(gate_host);  // lets the waiting package go on
    open_gate << "go";
  }
  const json done = session.next_reply();
  ASSERT_TRUE(done.contains("ok")) << done;
  EXPECT_NE(done["id"], refused["id"]);
  EXPECT_EQ(error_log(m).find("diagnostic package"), std::string::npos) << error_log(m);
  // The flag is clear again: a third package is made (past the gate, which now reads its end).
  std::thread release([&] { std::ofstream(gate_host) << "go"; });
  const json third = session.call(
      "create_diagnostic_package",
      {{"destination", "C:\\Users\\User\\Desktop\\third.zip"}, {"continueWithStaleLogs", false}});
  release.join();
  EXPECT_TRUE(third.contains("ok")) << third;
  EXPECT_EQ(session.finish(), 0);
}

// A pipe planted at any file the collection or the package reads, or at the error log it appends
// to, must never hold a command up: each answers, the next package is not refused as busy, and the
// program still ends at the end of its input.
TEST(DiagnosticCommands, APipeAtAnyFileReadOrLoggedToHoldsNoCommandUp) {
  using testing::at;
  const std::string jobs = at(testing::kEts2, "bin\\win_x64\\rovendal_jobs");
  const std::string pipes[] = {
      at(testing::kSteam, "steamapps\\libraryfolders.vdf"),
      at(testing::kLibrary, "steamapps\\appmanifest_227300.acf"),
      at(testing::kLibrary, "steamapps\\appmanifest_270880.acf"),
      at(testing::kSteam, "config\\loginusers.vdf"),
      at(testing::kSteam, "registry.vdf"),
      at(testing::kLocalAppData, "Rovendal Installer\\error.log"),
      at(testing::kLocalAppData, "Rovendal\\rovendal.log"),
      at(testing::kLocalAppData, "Rovendal\\archive\\2025-03-05.log"),
      at(testing::kRoamingAppData, "Rovendal\\tracker-settings.json"),
      at(testing::kDocuments, "Euro Truck Simulator 2\\game.log.txt"),
      at(testing::kDocuments, "American Truck Simulator\\game.log.txt"),
      at(testing::kEts2, "bin\\win_x64\\eurotrucks2.exe"),
      at(jobs, "state.json"),
      at(jobs, "car_jobs\\abc\\car-2.json"),
  };
  constexpr auto kBound = std::chrono::seconds(30);
  for (const std::string& pipe : pipes) {
    SCOPED_TRACE(pipe);
    DiagnosticMachine m;
    testing::seed_full_machine(m);
    m.folder("C:\\Users\\User\\Desktop");
    std::filesystem::remove(m.host(pipe));
    ASSERT_EQ(mkfifo(m.host(pipe).c_str(), 0600), 0);
    IpcStdioSession session(program_environment(m));
    // A command that does not answer leaves the program behind it waiting: the session ends it.
    const json preflight = session.call("get_diagnostic_preflight", json::object(), kBound);
    if (preflight.is_null()) {
      ADD_FAILURE() << "the preflight did not answer";
      continue;
    }
    EXPECT_TRUE(preflight.contains("ok")) << preflight;
    bool answered = true;
    for (const char* name : {"first.zip", "second.zip"}) {
      const std::string destination = std::string("C:\\Users\\User\\Desktop\\") + name;
      const json package =
          session.call("create_diagnostic_package",
                       {{"destination", destination}, {"continueWithStaleLogs", false}}, kBound);
      if (package.is_null()) {
        ADD_FAILURE() << name << " did not answer";
        answered = false;
        break;
      }
      EXPECT_TRUE(package.contains("ok")) << package;
      if (package.contains("ok"))
        testing::read_archive(m.host(destination));
    }
    if (answered) {
      EXPECT_EQ(session.finish(kBound), 0);
    }
    struct stat info;
    ASSERT_EQ(lstat(m.host(pipe).c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
  }
}

TEST(DiagnosticCommands, RevealNeedsAPackageOfThisProcessThatStillExists) {
  DiagnosticMachine m;
  m.folder("C:\\Users\\User\\Desktop");
  IpcStdioSession session(program_environment(m));
  EXPECT_EQ(session.call("reveal_diagnostic_package")["err"],
            "The diagnostic package could not be found");
  const json made = session.call(
      "create_diagnostic_package",
      {{"destination", "C:\\Users\\User\\Desktop\\a b.zip"}, {"continueWithStaleLogs", false}});
  ASSERT_TRUE(made.contains("ok")) << made;
  EXPECT_TRUE(session.call("reveal_diagnostic_package")["ok"].is_null());
  std::filesystem::remove(m.host("C:\\Users\\User\\Desktop\\a b.zip"));
  EXPECT_EQ(session.call("reveal_diagnostic_package")["err"],
            "The diagnostic package could not be found");
  EXPECT_EQ(session.finish(), 0);

  const std::vector<json> commands = recorded_commands(m);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0]["program"], "C:\\Windows\\explorer.exe");
  EXPECT_EQ(commands[0]["command_line"],
            "\"C:\\Windows\\explorer.exe\" /select,\"C:\\Users\\User\\Desktop\\a b.zip\"");
  EXPECT_EQ(commands[0]["detached"], true);
  EXPECT_EQ(error_log(m).find("diagnostic package"), std::string::npos) << error_log(m);
}

TEST(DiagnosticCommands, OpenTrackerLogFolderCreatesItAndShowsIt) {
  DiagnosticMachine m;
  IpcStdioSession session(program_environment(m));
  EXPECT_TRUE(session.call("open_tracker_log_directory")["ok"].is_null());
  EXPECT_EQ(session.finish(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(m.host("C:\\Users\\User\\AppData\\Local\\Rovendal")));
  const std::vector<json> commands = recorded_commands(m);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0]["command_line"],
            "\"C:\\Windows\\explorer.exe\" C:\\Users\\User\\AppData\\Local\\Rovendal");
}

}  // namespace
}  // namespace rovendal::diagnostics
