/*
 * Chooses what the process does from its command line. run maps each window-less start mode to its
 * job and returns that job's exit code; any other mode falls through to the windowed start.
 * setup_app acts on the start flags once the window exists.
 */
#include "shell/process_entry.h"

#include "shell/command_line.h"
#include "shell/window_less_modes.h"
#include "shell/windowed_start.h"

namespace rovendal::shell {

int run(std::span<const std::string> arguments, ProcessServices& services) {
  const CommandLine line = read_command_line(arguments);
  switch (line.mode) {
    case StartMode::uninstall:
      return run_uninstall_mode(services.machine, services.startup);
    case StartMode::register_startup:
      return run_register_startup_mode(services.machine, services.startup);
    case StartMode::unregister_startup:
      return run_unregister_startup_mode(services.machine, services.startup);
    case StartMode::background:
      return run_background_mode(services.startup);
    case StartMode::windowed:
      break;
  }
  return run_windowed_start(line, services);
}

void setup_app(AppContext& app, const StartFlags& flags, const std::function<void()>& hide_window) {
  if (flags.launched_with_startup) {
    ThreadPoolRuntime& runtime = app.runtime();
    services::StartupServices& services = app.services();
    CriticalSections& sections = app.critical_sections();
    // The task captures the runtime, services and sections by reference, so the AppContext that
    // owns them must outlive the background update.
    runtime.spawn(
        [&runtime, &services, &sections] { services.background_update_task(runtime, &sections); });
  }
  if (flags.start_minimised && hide_window)
    hide_window();
}

}  // namespace rovendal::shell
