#include "platform/emulated_machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/desktop_stand_ins.h"
#include "platform/environment_known_folders.h"
#include "platform/environment_overlay.h"
#include "platform/host_errors_linux.h"
#include "platform/host_file_io.h"
#include "platform/host_file_system.h"
#include "platform/host_process_runner.h"
#include "platform/host_registry.h"
#include "platform/machine_seed.h"
#include "platform/proc_process_list.h"
#include "platform/schtasks_stand_in.h"
#include "platform/seed_file.h"

// The process's environment block, read only by read_process_settings.
extern char** environ;

namespace rovendal::platform {

namespace {

// What the machine reads from this process's environment, once, when it opens.
struct ProcessSettings {
  std::map<std::string, std::string> environment;
  TestHooks test_hooks;
};

ProcessSettings read_process_settings() {
  ProcessSettings settings;
  // Entries without "=" are skipped.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    // The search starts at index 1, so an entry whose name begins with "=" keeps it: "=C:=C:\x"
    // gives the name "=C:" and the value "C:\x".
    const std::size_t equals = text.find('=', 1);
    if (equals == std::string_view::npos)
      continue;
    // emplace keeps the first of two entries with the same name.
    settings.environment.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  // The hooks are read from the snapshot, so they agree with the environment the machine starts
  // from.
  settings.test_hooks = read_test_hooks([&settings](std::string_view name) {
    const auto found = settings.environment.find(std::string(name));
    return found == settings.environment.end() ? std::nullopt
                                               : std::optional<std::string>(found->second);
  });
  return settings;
}

// The seed file's lines, none when it does not exist.
Result<std::vector<SeedLine>> read_seed(const std::string& path) {
  Result<std::string> text = read_host_file(path);
  if (!text.ok()) {
    // Only a missing file counts as an empty seed; any other read error fails the open with the
    // path added as context.
    if (text.error().os_code() == ENOENT)
      return std::vector<SeedLine>{};
    return std::move(text).error().context("Could not read the machine seed " + path);
  }
  return parse_seed_lines(*text);
}

Result<std::string> resolved_root(const std::string& root) {
  if (root.empty())
    return Error("The machine root is empty");
  // The root is created first because realpath needs an existing path.
  ROVENDAL_TRY(make_host_folders(root));
  // realpath resolves links and relative parts, which gives EmulatedPaths the link-free absolute
  // root it requires.
  char resolved[PATH_MAX];
  if (realpath(root.c_str(), resolved) == nullptr)
    return last_host_error();
  return std::string(resolved);
}

bool exists(const std::string& host_path) {
  struct stat info;
  // lstat does not follow a link, so a link at the path counts as existing.
  return lstat(host_path.c_str(), &info) == 0;
}

class LinuxEmulatedMachine final : public EmulatedMachine {
 public:
  // Members are declared so that environment_, stand_ins_ and paths_ are constructed before the
  // services that take references to them.
  LinuxEmulatedMachine(const std::string& root, AccountSeed accounts, ProcessSettings settings)
      : paths_(root),
        accounts_(make_seeded_accounts(accounts)),
        files_(make_host_file_system(paths_)),
        known_folders_(make_environment_known_folders(environment_)),
        // The test's own processes only, so that a test's program never sees what other tests run
        // meanwhile.
        processes_(make_proc_process_list(settings.test_hooks.process_parent)),
        runner_(make_host_process_runner(paths_, environment_, stand_ins_, command_log_path())),
        test_hooks_(std::move(settings.test_hooks)) {
    // The process's variables go in first, so the Windows variables derived from the account seed
    // override any of the same name.
    for (const auto& [name, value] : settings.environment)
      environment_.set(name, value);
    for (const auto& [name, value] : windows_environment(accounts))
      environment_.set(name, value);
    stand_ins_.install(WinPath(kSchtasksPath), make_schtasks_stand_in(task_store(), *accounts_));
    stand_ins_.install(WinPath(kPowerShellPath), make_recording_stand_in());
    stand_ins_.install(WinPath(kExplorerPath), make_explorer_stand_in(paths_));
  }

  Result<void> open(const AccountSeed& accounts, const std::vector<SeedLine>& environment_seed) {
    for (const SeedLine& line : environment_seed) {
      if (line.value)
        environment_.set(line.name, *line.value);
      else
        environment_.unset(line.name);
    }
    // Set after the seed lines, so no seed line can change or unset it.
    environment_.set("ROVENDAL_MACHINE_ROOT", paths_.root());
    for (const char* folder : {"/drive_c", "/runner", "/tasks"}) {
      ROVENDAL_TRY(make_host_folders(paths_.root() + folder));
    }
    ROVENDAL_TRY(create_standard_folders(*files_, accounts));
    const std::string registry_folder = paths_.root() + "/registry";
    // Checked before make_host_registry runs, so the Windows entries are seeded only on the first
    // open of a root.
    const bool fresh_registry = !exists(registry_folder);
    ROVENDAL_ASSIGN_OR_RETURN(
        registry_,
        make_host_registry(registry_folder,
                           accounts.sid.empty() ? std::string("S-1-5-18") : accounts.sid));
    if (fresh_registry)
      ROVENDAL_TRY(seed_registry(*registry_, accounts));
    return success();
  }

  FileSystem& files() override { return *files_; }
  Registry& registry() override { return *registry_; }
  Environment& environment() override { return environment_; }
  KnownFolders& known_folders() override { return *known_folders_; }
  ProcessList& processes() override { return *processes_; }
  ProcessRunner& runner() override { return *runner_; }
  Clock& clock() override { return clock_; }
  Accounts& accounts() override { return *accounts_; }

  Result<WinPath> current_executable() override {
    // A test hook path is used as given, without mapping through paths_.
    if (test_hooks_.self_executable)
      return WinPath(*test_hooks_.self_executable);
    char resolved[PATH_MAX];
    // readlink does not add a terminator, so the length it returns bounds the text.
    const ssize_t length = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (length < 0)
      return last_host_error();
    return paths_.to_windows(std::string_view(resolved, static_cast<std::size_t>(length)));
  }

  const TestHooks& test_hooks() override { return test_hooks_; }

  const EmulatedPaths& paths() const override { return paths_; }
  StandInPrograms& stand_ins() override { return stand_ins_; }
  // Each call returns a new TaskStore over the same "tasks" folder.
  TaskStore task_store() const override { return TaskStore(paths_.root() + "/tasks"); }
  std::string command_log_path() const override { return paths_.root() + "/runner/commands.jsonl"; }

 private:
  EmulatedPaths paths_;
  EnvironmentOverlay environment_;
  std::unique_ptr<Accounts> accounts_;
  StandInPrograms stand_ins_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<KnownFolders> known_folders_;
  std::unique_ptr<ProcessList> processes_;
  std::unique_ptr<ProcessRunner> runner_;
  SystemClock clock_;
  TestHooks test_hooks_;
};

}  // namespace

Result<std::unique_ptr<EmulatedMachine>> open_emulated_windows(const std::string& root) {
  ROVENDAL_ASSIGN_OR_RETURN(std::string host_root, resolved_root(root));
  ProcessSettings settings = read_process_settings();
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<SeedLine> account_lines,
                            read_seed(host_root + "/accounts"));
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<SeedLine> environment_lines,
                            read_seed(host_root + "/environment"));
  const AccountSeed accounts = AccountSeed::from_lines(account_lines);
  auto machine = std::make_unique<LinuxEmulatedMachine>(host_root, accounts, std::move(settings));
  // The machine is constructed first, then opened; an open error is returned with the root added
  // as context.
  if (Result<void> opened = machine->open(accounts, environment_lines); !opened.ok()) {
    return std::move(opened).error().context("Could not open the emulated machine at " + host_root);
  }
  return std::unique_ptr<EmulatedMachine>(std::move(machine));
}

Result<std::unique_ptr<Machine>> open_emulated_machine(const std::string& root) {
  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<EmulatedMachine> machine, open_emulated_windows(root));
  return std::unique_ptr<Machine>(std::move(machine));
}

std::string default_machine_root() {
  // The root comes from ROVENDAL_MACHINE_ROOT if it is set and not empty, else from XDG_DATA_HOME,
  // else from HOME, else a fixed folder under /tmp.
  if (const char* root = std::getenv("ROVENDAL_MACHINE_ROOT"); root != nullptr && *root != '\0') {
    return root;
  }
  // A relative XDG_DATA_HOME or HOME is ignored and the next choice is tried.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return std::string(data) + "/rovendal-manager/machine";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return std::string(home) + "/.local/share/rovendal-manager/machine";
  }
  return "/tmp/rovendal-manager-machine";
}

}  // namespace rovendal::platform
