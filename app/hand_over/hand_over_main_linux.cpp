// rovendal-hand-over --setup WINPATH --application WINPATH [--wait-for PID]
//
// What the hidden PowerShell hand-over of a Manager update does, on the emulated machine: waits
// (at most a minute) for the Manager that handed over to end, runs the staged setup program with
// "/S /UPDATE" and waits for it, then starts the Manager again with "--installer-updated" when the
// setup ended with 0, else "--installer-update-failed". Both starts go through the machine's
// process runner, so its command log records them. Started detached by the powershell.exe
// stand-in; it outlives the Manager.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/emulated_machine.h"
#include "platform/host_spawn.h"
#include "update/self_update/hand_over.h"

namespace {

using namespace rovendal;

struct Options {
  std::string setup;
  std::string application;
  std::optional<long> wait_for;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--setup") {
      options.setup = argv[i + 1];
    } else if (name == "--application") {
      options.application = argv[i + 1];
    } else if (name == "--wait-for") {
      options.wait_for = std::stol(argv[i + 1]);
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !options.setup.empty() && !options.application.empty();
}

// A process that is gone, or a zombie nobody has collected yet, has ended.
bool has_ended(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return true;
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

void wait_for_end(long pid) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(update::kHandOverWaitSeconds);
  while (!has_ended(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// A test build's setup stand-in: a host program run in place of the staged setup program, with its
// arguments and the machine's environment; its exit code is the setup's.
class SetupStandIn final : public platform::StandInProgram {
 public:
  explicit SetupStandIn(std::string program) : program_(std::move(program)) {}

  Result<platform::ProcessOutcome> run(const platform::StandInRun& run) override {
    platform::HostCommand command{program_, run.arguments, {}, std::nullopt};
    for (const auto& [name, value] : run.environment)
      command.environment.push_back(name + "=" + value);
    return platform::run_host_command(command);
  }

 private:
  std::string program_;
};

void install_setup_stand_in(platform::EmulatedMachine& machine, const platform::WinPath& setup) {
  if (const std::optional<std::string>& program = machine.test_hooks().setup_stand_in)
    machine.stand_ins().install(setup, std::make_shared<SetupStandIn>(*program));
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: rovendal-hand-over --setup WINPATH --application WINPATH "
                 "[--wait-for PID]\n");
    return 2;
  }
  auto machine = platform::open_emulated_windows(platform::default_machine_root());
  if (!machine.ok()) {
    std::fprintf(stderr, "rovendal-hand-over: %s\n", machine.error().full_text().c_str());
    return 1;
  }
  if (options.wait_for)
    wait_for_end(*options.wait_for);

  const platform::WinPath setup(options.setup);
  if constexpr (kTestBuild)
    install_setup_stand_in(**machine, setup);
  platform::ProcessRequest run_setup;
  run_setup.program = setup;
  run_setup.arguments = {std::string(update::kSetupSilentSwitch),
                         std::string(update::kSetupUpdateSwitch)};
  run_setup.hide_window = false;
  auto ran = (*machine)->runner().run(run_setup);
  const bool updated = ran.ok() && ran->exit_code == 0;

  platform::ProcessRequest restart;
  restart.program = platform::WinPath(options.application);
  restart.arguments = {std::string(updated ? update::kInstallerUpdatedSwitch
                                           : update::kInstallerUpdateFailedSwitch)};
  restart.hide_window = false;
  return (*machine)->runner().spawn_detached(restart).ok() ? 0 : 1;
}
