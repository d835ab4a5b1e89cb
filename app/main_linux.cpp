// rovendal-installer: reads the command line and runs the one job it names, or the window.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "base/crash_point.h"
#include "base/network_config.h"
#include "base/test_hooks.h"
#include "installer_update_stand_ins.h"
#include "platform/emulated_machine.h"
#include "platform/machine.h"
#include "services/startup_services.h"
#include "shell/app_context.h"
#include "shell/ipc_stdio.h"
#include "shell/process_entry.h"
#include "shell/startup_composition.h"
#include "toast_stand_in.h"
#include "window_host.h"

namespace {

using namespace rovendal;

// Ends the process without joining the threads that may still run (a task, a command).
[[noreturn]] void end_process(int code) {
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

// Toasts show as desktop notifications through the machine's powershell.exe stand-in; the
// signature check and the hand-over of the Manager's own update run through it as well.
void install_powershell_stand_ins(platform::EmulatedMachine& machine) {
  const platform::WinPath powershell(platform::kPowerShellPath);
  auto stand_in = app::make_toast_stand_in(machine.stand_ins().find(powershell));
  stand_in = app::make_signature_check_stand_in(
      machine.paths(), machine.test_hooks().codesign_roots, std::move(stand_in));
  stand_in = app::make_hand_over_stand_in(app::hand_over_helper_path(), std::move(stand_in));
  machine.stand_ins().install(powershell, std::move(stand_in));
}

int list_crash_points() {
  for (std::string_view name : all_crash_points())
    std::cout << name << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  const TestMode test_mode = test_mode_of(arguments);
  if constexpr (kTestBuild) {
    if (test_mode == TestMode::list_crash_points)
      end_process(list_crash_points());
  }

  // The host's environment, the test hooks with it, is read once, here, before any other thread
  // runs.
  const std::string machine_root = platform::default_machine_root();
  auto machine = platform::open_emulated_windows(machine_root);
  if (!machine.ok()) {
    std::fprintf(stderr, "Rovendal Manager: cannot open the machine at %s: %s\n",
                 machine_root.c_str(), machine.error().full_text().c_str());
    end_process(shell::kExitFailure);
  }
  NetworkConfig network = network_config((*machine)->test_hooks());
  install_powershell_stand_ins(**machine);
  // The start-up services keep their own copy: `network` moves into the application below.
  const NetworkConfig startup_network = network;
  std::unique_ptr<services::StartupServices> startup =
      shell::make_startup_services(**machine, startup_network);

  if constexpr (kTestBuild) {
    if (test_mode == TestMode::ipc_stdio) {
      auto app = shell::AppContext::create(**machine, *startup, std::move(network));
      if (!app.ok()) {
        std::fprintf(stderr, "Failed to create runtime: %s\n", app.error().text().c_str());
        end_process(shell::kExitStartupCrash);
      }
      const int code = shell::run_ipc_stdio(**app, std::cin, std::cout);
      app->release();  // its threads are not joined; the process ends next
      end_process(code);
    }
  }

  std::unique_ptr<shell::WindowHost> window =
      app::make_window_host(machine_root, (*machine)->test_hooks().window_test_script);
  platform::Machine& the_machine = **machine;
  shell::ProcessServices services{
      the_machine, std::move(network), *startup, *window,
      [&the_machine] { return shell::read_account_facts(the_machine.accounts()); }};
  end_process(shell::run(arguments, services));
}
