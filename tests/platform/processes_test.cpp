#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "machine_fixture.h"
#include "platform/proc_process_list.h"
#include "platform/windows_command_line.h"

// Declared so posix_spawn can hand each directly started child this test's own environment.
extern char** environ;

namespace rovendal::platform {
namespace {

using testing::MachineTest;
using testing::read_host;

// Host path of the child program, fixed at build time; requests convert it to a Windows path
// through the machine's path mapping before running it.
const std::string kChild = PLATFORM_TEST_CHILD;

// Each case is checked both ways: the written line must match exactly, and parsing it must give
// back the program followed by the arguments unchanged. Arguments with no space, tab or quote stay
// bare, even with shell characters or a trailing backslash. An empty argument becomes "".
// Backslashes before a quote are doubled and the quote is escaped: a\\"b (two backslashes) becomes
// "a\\\\\"b", that is 2*2+1 = 5 backslashes. A trailing backslash inside quotes is doubled so it
// cannot escape the closing quote.
TEST(WindowsCommandLineTest, QuotesSoCommandLineToArgvWReadsEveryArgumentBack) {
  const struct {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{}, "\"C:\\p.exe\""},
      {{"/Query", "/TN", "Rovendal Background Update"},
       "\"C:\\p.exe\" /Query /TN \"Rovendal Background Update\""},
      {{""}, "\"C:\\p.exe\" \"\""},
      {{"\"C:\\Rovendal Installer\\rovendal-installer.exe\" --startup"},
       "\"C:\\p.exe\" \"\\\"C:\\Rovendal Installer\\rovendal-installer.exe\\\" --startup\""},
      {{"C:\\plain\\path\\"}, "\"C:\\p.exe\" C:\\plain\\path\\"},  // no quotes: \ is literal
      {{"C:\\with space\\"}, "\"C:\\p.exe\" \"C:\\with space\\\\\""},
      {{"a\\\\\"b"}, "\"C:\\p.exe\" \"a\\\\\\\\\\\"b\""},
      {{"tab\there"}, "\"C:\\p.exe\" \"tab\there\""},
      {{"x;y", "$(rm -rf /)", "'single'"}, "\"C:\\p.exe\" x;y \"$(rm -rf /)\" 'single'"},
  };
  for (const auto& c : cases) {
    const std::string line = windows_command_line(WinPath("C:\\p.exe"), c.arguments);
    EXPECT_EQ(line, c.line);
    // The parser returns the program as its first element, so the expected list starts with it.
    std::vector<std::string> expected = {"C:\\p.exe"};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(parse_windows_command_line(line), expected) << line;
  }
}

// These lines use forms the writer never produces. Runs of spaces separate arguments. A quoted
// part joins the bare text after it, so "a b"c reads as a bc. Three backslashes and a quote give
// one backslash and a literal quote. A doubled quote inside quotes gives one quote. A line that
// ends inside quotes keeps what was read.
TEST(WindowsCommandLineTest, ParsesLinesWrittenByHand) {
  const struct {
    std::string line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"prog.exe  a   b", {"prog.exe", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" \"a b\"c d", {"C:\\Program Files\\x.exe", "a bc", "d"}},
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},  // 3 backslashes + quote: 1 backslash, literal "
      {"p \"a\"\"b\"", {"p", "a\"b"}},    // "" inside quotes
      {"p \"unterminated arg", {"p", "unterminated arg"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_windows_command_line(c.line), c.arguments) << c.line;
}

// Waits until the child's exec has set up its arguments: posix_spawn may return while the kernel
// is still building the new program's stack, when /proc/<pid>/cmdline reads empty.
void wait_for_exec(pid_t pid) {
  // An empty cmdline means exec is not finished. Polling stops after 1000 tries at 1 ms, about a
  // second, and then returns without error, so the caller's own checks decide the outcome.
  const std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
  for (int i = 0; i < 1000 && read_host(path).empty(); ++i)
    usleep(1000);
}

// Adds helpers over MachineTest's machine_ and root_ for the tests below.
class ProcessesTest : public MachineTest {
 protected:
  // The first argument chooses the child's mode, for example {"exit", "3"}.
  ProcessRequest child_request(std::vector<std::string> arguments) {
    ProcessRequest request;
    request.program = machine_->paths().to_windows(kChild);
    request.arguments = std::move(arguments);
    return request;
  }
  // Reads the whole log at once and parses each line on its own. An empty log gives an empty
  // vector, and a line that is not JSON makes nlohmann::json::parse throw.
  std::vector<nlohmann::json> command_log() {
    std::vector<nlohmann::json> lines;
    std::istringstream text(read_host(machine_->command_log_path()));
    for (std::string line; std::getline(text, line);)
      lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
  Result<ProcessOutcome> schtasks(std::vector<std::string> arguments) {
    ProcessRequest request;
    request.program = WinPath(kSchtasksPath);
    request.arguments = std::move(arguments);
    return machine_->runner().run(request);
  }
};

// A copy of /bin/sleep under a game's name is run for 30 seconds; the snapshot must list it by
// that file name and also list this test's own process.
TEST_F(ProcessesTest, TheProcessListNamesAGameByItsExecutable) {
  const std::string game = root_.path() + "/eurotrucks2.exe";
  std::filesystem::copy_file("/bin/sleep", game);
  // owner_all makes the copy executable for posix_spawn.
  std::filesystem::permissions(game, std::filesystem::perms::owner_all);
  char* argv[] = {const_cast<char*>(game.c_str()), const_cast<char*>("30"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, game.c_str(), nullptr, nullptr, argv, environ), 0);
  wait_for_exec(pid);

  // The snapshot is taken while the game is alive. The kill and the waitpid come before any
  // ASSERT, so a failed snapshot still leaves no child running.
  Result<std::vector<ProcessInfo>> processes = machine_->processes().snapshot();
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(processes.ok());
  bool found_game = false, found_self = false;
  for (const ProcessInfo& process : *processes) {
    if (process.pid == static_cast<std::uint32_t>(pid)) {
      EXPECT_EQ(process.executable_name, "eurotrucks2.exe");
      found_game = true;
    }
    if (process.pid == machine_->processes().current_process_id()) {
      EXPECT_EQ(process.executable_name, "platform_tests");
      found_self = true;
    }
  }
  EXPECT_TRUE(found_game);
  EXPECT_TRUE(found_self);
}

// A test build can narrow a machine's processes to the ones one process started: a game this
// test starts is listed, one started by another process (here, a shell this test starts) is not.
TEST_F(ProcessesTest, AListNarrowedToOneParentShowsOnlyItsChildren) {
  // Each game is its own executable copy of sleep, so the list can tell them apart only by file
  // name.
  const auto game_named = [this](const std::string& name) {
    const std::string game = root_.path() + "/" + name;
    std::filesystem::copy_file("/bin/sleep", game);
    std::filesystem::permissions(game, std::filesystem::perms::owner_all);
    return game;
  };
  const std::string ets2 = game_named("eurotrucks2.exe");
  const std::string ats = game_named("amtrucks.exe");
  char* child_argv[] = {const_cast<char*>(ets2.c_str()), const_cast<char*>("30"), nullptr};
  // sh -c "\"$0\" 30 & wait" receives the amtrucks.exe path as $0. The shell starts it in the
  // background and waits, which makes amtrucks.exe a child of the shell and a grandchild of this
  // test.
  char* shell_argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                        const_cast<char*>("\"$0\" 30 & wait"), const_cast<char*>(ats.c_str()),
                        nullptr};
  pid_t child = 0, shell = 0;
  ASSERT_EQ(posix_spawn(&child, ets2.c_str(), nullptr, nullptr, child_argv, environ), 0);
  ASSERT_EQ(posix_spawn(&shell, "/bin/sh", nullptr, nullptr, shell_argv, environ), 0);
  // Only the direct child is waited on here; the grandchild starts later, and the polling loop
  // below waits for it.
  wait_for_exec(child);

  // A failed snapshot is recorded as a test failure and yields an empty set, so the name checks
  // that follow also fail.
  const auto names_in = [](ProcessList& list) {
    std::set<std::string> names;
    auto processes = list.snapshot();
    EXPECT_TRUE(processes.ok());
    for (const ProcessInfo& process : processes.value_or(std::vector<ProcessInfo>{}))
      names.insert(process.executable_name);
    return names;
  };
  // The shell's own child is on the whole list once it has started.
  std::set<std::string> everyone = names_in(machine_->processes());
  // Polls the full list for up to about a second, at 1 ms per try, until the shell has started its
  // own child.
  for (int i = 0; i < 1000 && !everyone.contains("amtrucks.exe"); ++i) {
    usleep(1000);
    everyone = names_in(machine_->processes());
  }
  // The narrowed list is for this test's pid. It should hold the direct children, which are the
  // game and the shell, but not the shell's child and not this test itself.
  std::unique_ptr<ProcessList> narrowed =
      make_proc_process_list(static_cast<std::uint32_t>(getpid()));
  const std::set<std::string> own = names_in(*narrowed);
  kill(child, SIGKILL);
  kill(shell, SIGKILL);
  waitpid(child, nullptr, 0);
  waitpid(shell, nullptr, 0);
  EXPECT_TRUE(everyone.contains("eurotrucks2.exe"));
  EXPECT_TRUE(everyone.contains("amtrucks.exe"));
  EXPECT_TRUE(own.contains("eurotrucks2.exe"));
  // The shell's listed name depends on what /bin/sh is on the host.
  EXPECT_TRUE(own.contains("sh") || own.contains("dash") || own.contains("bash"));
  EXPECT_FALSE(own.contains("amtrucks.exe"));
  EXPECT_FALSE(own.contains("platform_tests"));  // this test itself is nobody's child here
}

TEST_F(ProcessesTest, AGameStartedUnderAWindowsNameIsListedByThatName) {
  // As a game under Wine shows itself: argv[0] is the Windows executable.
  char* argv[] = {const_cast<char*>("C:\\Games\\ATS\\bin\\win_x64\\amtrucks.exe"),
                  const_cast<char*>("30"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
  wait_for_exec(pid);
  Result<std::vector<ProcessInfo>> processes = machine_->processes().snapshot();
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(processes.ok());
  // The other processes on the host are ignored; the match is by pid only.
  const auto found = std::find_if(processes->begin(), processes->end(), [&](const ProcessInfo& p) {
    return p.pid == static_cast<std::uint32_t>(pid);
  });
  ASSERT_NE(found, processes->end());
  EXPECT_EQ(found->executable_name, "amtrucks.exe");
}

TEST_F(ProcessesTest, RunsARealProgramAndReportsItsExitCode) {
  // 255 is the highest exit status a POSIX child can report, so the full range of the child's exit
  // mode is covered.
  for (int code : {0, 3, 255}) {
    Result<ProcessOutcome> outcome =
        machine_->runner().run(child_request({"exit", std::to_string(code)}));
    ASSERT_TRUE(outcome.ok()) << outcome.error().full_text();
    EXPECT_EQ(outcome->exit_code, code);
  }
  // A program that cannot be found fails the call with not_found instead of giving an outcome. The
  // log still records the attempt, with a null exit_code and an error field.
  ProcessRequest missing;
  missing.program = WinPath("C:\\Program Files\\nothing.exe");
  Result<ProcessOutcome> failed = machine_->runner().run(missing);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), ErrorKind::not_found);
  const nlohmann::json last = command_log().back();
  EXPECT_TRUE(last["exit_code"].is_null());
  EXPECT_TRUE(last.contains("error"));
}

TEST_F(ProcessesTest, ArgumentsArriveIntactWithoutAnyShell) {
  // If a shell read these arguments, the separators and the command substitution would create the
  // pwned files. The glob and the empty argument would also change or vanish.
  const std::vector<std::string> tricky = {"a b",
                                           "x;touch " + root_.path() + "/pwned",
                                           "$(touch " + root_.path() + "/pwned2)",
                                           "\"quoted\"",
                                           "back\\slash\\",
                                           "'single'",
                                           "",
                                           "*"};
  std::vector<std::string> arguments = {"args"};
  arguments.insert(arguments.end(), tricky.begin(), tricky.end());
  Result<ProcessOutcome> outcome = machine_->runner().run(child_request(arguments));
  ASSERT_TRUE(outcome.ok());
  std::string expected;
  // The child ends each argument with a NUL, so the empty argument adds only '\0'.
  for (const std::string& argument : tricky)
    expected += argument + '\0';
  EXPECT_EQ(outcome->standard_output, expected);
  // The files must be absent, which shows that no shell ever ran the separators or the
  // substitution.
  EXPECT_FALSE(std::filesystem::exists(root_.path() + "/pwned"));
  EXPECT_FALSE(std::filesystem::exists(root_.path() + "/pwned2"));
}

// An extra variable must reach only the child. Afterwards it is missing from the machine's
// environment and from this test process's own environment.
TEST_F(ProcessesTest, ExtraEnvironmentReachesOnlyTheChild) {
  machine_->environment().set("FROM_MACHINE", "machine value");
  ProcessRequest request = child_request({"env", "ROVENDAL_CHILD_ONLY"});
  request.extra_environment = {{"ROVENDAL_CHILD_ONLY", "secret value"}};
  Result<ProcessOutcome> outcome = machine_->runner().run(request);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->standard_output, "secret value");
  EXPECT_EQ(machine_->environment().get("ROVENDAL_CHILD_ONLY"), std::nullopt);
  EXPECT_EQ(std::getenv("ROVENDAL_CHILD_ONLY"), nullptr);

  // Variables set on the machine's environment reach children even when no extra variables are
  // given.
  EXPECT_EQ(machine_->runner().run(child_request({"env", "FROM_MACHINE"}))->standard_output,
            "machine value");
  // An extra variable replaces the machine's one of the same name in any case.
  request = child_request({"env", "from_machine"});
  request.extra_environment = {{"from_machine", "replaced"}};
  EXPECT_EQ(machine_->runner().run(request)->standard_output, "replaced");

  // The log keeps the names, never the values.
  const std::string log = read_host(machine_->command_log_path());
  EXPECT_EQ(log.find("secret value"), std::string::npos);
  // The names are logged as a JSON array under extra_environment.
  EXPECT_NE(log.find("\"extra_environment\":[\"ROVENDAL_CHILD_ONLY\"]"), std::string::npos);
}

TEST_F(ProcessesTest, RunsInTheRequestedWorkingFolder) {
  // C:\Work Folder is created in the host folder drive_c under root_.
  ASSERT_TRUE(files().create_directories(WinPath("C:\\Work Folder")).ok());
  ProcessRequest request = child_request({"cwd"});
  // The requested folder differs in case. The child's cwd shows the case of the folder as created,
  // so the folder is found ignoring case and mapped to the existing host folder.
  request.working_directory = WinPath("c:\\work folder");
  EXPECT_EQ(machine_->runner().run(request)->standard_output,
            root_.path() + "/drive_c/Work Folder");
}

TEST_F(ProcessesTest, SchtasksStandInCreatesQueriesAndDeletesTasks) {
  // The /TR value has its own quotes; it must be stored exactly as given.
  const std::string command = "\"C:\\Rovendal Installer\\rovendal-installer.exe\" --startup";
  const std::vector<std::string> create = {
      "/Create", "/F",   "/SC",     "ONLOGON", "/DELAY",
      "0001:00", "/RL",  "HIGHEST", "/TN",     "Rovendal Background Update",
      "/TR",     command};
  Result<ProcessOutcome> created = schtasks(create);
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(created->exit_code, 0) << created->standard_error;
  EXPECT_EQ(created->standard_output,
            "SUCCESS: The scheduled task \"Rovendal Background Update\" has successfully been "
            "created.\r\n");

  // The task store holds what /Create wrote, with each field kept as passed.
  Result<std::vector<ScheduledTask>> tasks = machine_->task_store().read();
  ASSERT_TRUE(tasks.ok());
  ASSERT_EQ(tasks->size(), 1u);
  EXPECT_EQ((*tasks)[0].name, "Rovendal Background Update");
  EXPECT_EQ((*tasks)[0].schedule, "ONLOGON");
  EXPECT_EQ((*tasks)[0].delay, "0001:00");
  EXPECT_EQ((*tasks)[0].run_level, "HIGHEST");
  EXPECT_EQ((*tasks)[0].command, command);

  // /Query finds the task although its name is written in a different case.
  EXPECT_EQ(schtasks({"/Query", "/TN", "rovendal background update"})->exit_code, 0);
  EXPECT_EQ(schtasks({"/Create", "/SC", "ONLOGON", "/TN", "Rovendal Background Update", "/TR", "x"})
                ->exit_code,
            1);                               // exists, and no /F
  EXPECT_EQ(schtasks(create)->exit_code, 0);  // /F replaces
  EXPECT_EQ(machine_->task_store().read()->size(), 1u);

  // The first delete succeeds. The second delete fails with exit code 1 and the Windows error
  // text, ending in CRLF, and a query afterwards fails too.
  Result<ProcessOutcome> deleted = schtasks({"/Delete", "/F", "/TN", "Rovendal Background Update"});
  EXPECT_EQ(deleted->exit_code, 0);
  Result<ProcessOutcome> gone = schtasks({"/Delete", "/F", "/TN", "Rovendal Background Update"});
  EXPECT_EQ(gone->exit_code, 1);
  EXPECT_EQ(gone->standard_error, "ERROR: The system cannot find the file specified.\r\n");
  EXPECT_EQ(schtasks({"/Query", "/TN", "Rovendal Background Update"})->exit_code, 1);

  const std::vector<nlohmann::json> log = command_log();
  // Seven runs are logged in this order: create, query, create without /F, create with /F, delete,
  // delete again, query. log[5] is the second delete, which exits with 1.
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[0]["program"], "C:\\Windows\\System32\\schtasks.exe");
  // The logged command line is built with windows_command_line, so the /TR value appears quoted
  // with its inner quotes escaped.
  EXPECT_EQ(log[0]["command_line"],
            "\"C:\\Windows\\System32\\schtasks.exe\" /Create /F /SC ONLOGON /DELAY 0001:00 /RL "
            "HIGHEST /TN \"Rovendal Background Update\" /TR \"\\\"C:\\Rovendal "
            "Installer\\rovendal-installer.exe\\\" --startup\"");
  EXPECT_EQ(log[0]["exit_code"], 0);
  EXPECT_EQ(log[5]["exit_code"], 1);
}

// Refused calls still return an outcome. They report exit code 1 and the exact error text on
// standard error, and they are not Result failures.
TEST_F(ProcessesTest, SchtasksStandInRefusesWhatWindowsRefuses) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"/Create", "/SC", "ONLOGON", "/TR", "x"},
       "ERROR: Invalid syntax. Mandatory option '/tn' is missing.\r\nType \"SCHTASKS /CREATE /?\" "
       "for usage.\r\n"},
      {{"/Create", "/SC", "ONLOGON", "/TN", "t", "/TR", "x", "/Bogus"},
       "ERROR: Invalid argument/option - '/Bogus'.\r\nType \"SCHTASKS /CREATE /?\" for usage.\r\n"},
      {{"/Create", "/SC", "ONLOGON", "/TN", "t", "/TR", "x", "/DELAY", "1:00"},
       "ERROR: Invalid /DELAY value. Use the format \"mmmm:ss\".\r\n"},
      {{"/Delete", "/TN"},
       "ERROR: Invalid syntax. Value expected for '/tn'.\r\nType \"SCHTASKS /DELETE /?\" for "
       "usage.\r\n"},
  };
  for (const auto& c : cases) {
    Result<ProcessOutcome> outcome = schtasks(c.arguments);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->exit_code, 1);
    EXPECT_EQ(outcome->standard_error, c.error);
  }

  // reopen makes the machine read this accounts file. With elevated=no, a /RL HIGHEST create is
  // denied, and no task is stored.
  root_.write("accounts", "elevated=no\nelevation_type=3\n");
  reopen();
  Result<ProcessOutcome> limited =
      schtasks({"/Create", "/SC", "ONLOGON", "/RL", "HIGHEST", "/TN", "t", "/TR", "x"});
  EXPECT_EQ(limited->exit_code, 1);
  EXPECT_EQ(limited->standard_error, "ERROR: Access is denied.\r\n");
  EXPECT_TRUE(machine_->task_store().read()->empty());
}

TEST_F(ProcessesTest, PowerShellAndExplorerAreRecordedAndCanBeReplaced) {
  ProcessRequest script;
  script.program = WinPath(kPowerShellPath);
  script.arguments = {"-NoProfile", "-Command", "Write-Host 'hi'"};
  EXPECT_EQ(machine_->runner().run(script)->exit_code, 0);

  struct Recorder : StandInProgram {
    std::vector<std::string> seen;
    Result<ProcessOutcome> run(const StandInRun& run) override {
      seen = run.arguments;
      return ProcessOutcome{7, "", ""};
    }
  };
  auto recorder = std::make_shared<Recorder>();
  machine_->stand_ins().install(
      WinPath("c:/windows/system32/windowspowershell/v1.0/POWERSHELL.EXE"), recorder);
  EXPECT_EQ(machine_->runner().run(script)->exit_code, 7);
  EXPECT_EQ(recorder->seen, script.arguments);

  // With both display variables removed, the detached Explorer start must still succeed and be
  // logged with detached set to true.
  machine_->environment().unset("DISPLAY");
  machine_->environment().unset("WAYLAND_DISPLAY");
  ProcessRequest explorer;
  explorer.program = WinPath(kExplorerPath);
  explorer.arguments = {"/select,C:\\Users\\User\\Desktop\\report.zip"};
  ASSERT_TRUE(machine_->runner().spawn_detached(explorer).ok());
  const nlohmann::json last = command_log().back();
  EXPECT_EQ(last["command_line"],
            "\"C:\\Windows\\explorer.exe\" /select,C:\\Users\\User\\Desktop\\report.zip");
  EXPECT_EQ(last["detached"], true);
}

// A raw command line goes to the program exactly as written: Explorer's /select,"path" keeps its
// own quotes, and a real program reads the arguments back the way Windows would split them.
TEST_F(ProcessesTest, RawArgumentsAreWrittenAsTheyAre) {
  // Keeps both the command line as written and the arguments split from it, so the two can be
  // compared.
  struct Recorder final : StandInProgram {
    Result<ProcessOutcome> run(const StandInRun& run) override {
      line = run.command_line;
      seen = run.arguments;
      return ProcessOutcome{};
    }
    std::string line;
    std::vector<std::string> seen;
  };
  auto recorder = std::make_shared<Recorder>();
  machine_->stand_ins().install(WinPath(kExplorerPath), recorder);
  ProcessRequest explorer;
  explorer.program = WinPath(kExplorerPath);
  explorer.raw_arguments = "/select,\"C:\\Users\\User\\Desktop\\my report.zip\"";
  ASSERT_TRUE(machine_->runner().spawn_detached(explorer).ok());
  // The line is the quoted program, a space, and the raw text unchanged.
  EXPECT_EQ(recorder->line,
            "\"C:\\Windows\\explorer.exe\" /select,\"C:\\Users\\User\\Desktop\\my report.zip\"");
  // The split arguments follow Windows rules, so the quotes around the path are removed and it
  // stays one argument.
  EXPECT_EQ(recorder->seen,
            std::vector<std::string>{"/select,C:\\Users\\User\\Desktop\\my report.zip"});
  EXPECT_EQ(command_log().back()["command_line"], recorder->line);

  // raw_arguments replaces the {"args"} list entirely. The raw text supplies the mode and two
  // arguments, so the output is "a b\0c\0", six bytes.
  ProcessRequest child = child_request({"args"});
  child.raw_arguments = "args \"a b\" c";
  Result<ProcessOutcome> outcome = machine_->runner().run(child);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->standard_output, std::string("a b\0c\0", 6));
}

TEST_F(ProcessesTest, ADetachedProgramOutlivesTheCall) {
  const std::string marker = root_.path() + "/drive_c/marker";
  ProcessRequest request;
  // A Z: path naming the host's touch; the marker path is passed as a plain host path.
  request.program = WinPath("Z:\\usr\\bin\\touch");
  request.arguments = {marker};
  ASSERT_TRUE(machine_->runner().spawn_detached(request).ok());
  // spawn_detached returns before touch has to finish, so this polls up to 500 times at 10 ms,
  // about five seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i)
    usleep(10000);
  EXPECT_TRUE(std::filesystem::exists(marker));

  request.program = WinPath("C:\\missing.exe");
  // A missing program makes the detached call itself fail with not_found.
  Result<void> failed = machine_->runner().spawn_detached(request);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), ErrorKind::not_found);
}

TEST_F(ProcessesTest, TheSelfExecutableIsAWindowsPath) {
  // The test binary is reported as a Z: path.
  Result<WinPath> self = machine_->current_executable();
  ASSERT_TRUE(self.ok());
  EXPECT_EQ(self->file_name(), "platform_tests");
  EXPECT_EQ(self->prefix(), "Z:");

  // A test build believes ROVENDAL_SELF_EXE, read when the machine opens.
  const pid_t child = fork();
  if (child == 0) {
    setenv("ROVENDAL_SELF_EXE", "C:\\Rovendal Installer\\rovendal-installer.exe", 1);
    Result<std::unique_ptr<EmulatedMachine>> machine = open_emulated_windows(root_.path());
    unsetenv("ROVENDAL_SELF_EXE");
    const bool believed = machine.ok() && (*machine)->current_executable()->text() ==
                                              "C:\\Rovendal Installer\\rovendal-installer.exe";
    _exit(believed ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace rovendal::platform
