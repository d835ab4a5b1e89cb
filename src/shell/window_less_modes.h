#pragma once

#include "platform/machine.h"
#include "services/startup_services.h"

namespace rovendal::shell {

// The jobs that run without a window and end the process; each answers the exit code.

// Uninstalls the tracker; a failure is logged with its whole chain of causes.
int run_uninstall_mode(platform::Machine& machine, services::StartupServices& services);
// Makes sure the settings key exists, then registers or removes the logon task as RunOnStartup
// says.
int run_register_startup_mode(platform::Machine& machine, services::StartupServices& services);
// Removes the logon task.
int run_unregister_startup_mode(platform::Machine& machine, services::StartupServices& services);
// Runs the background update once to its end on a single-threaded runtime on this thread;
// answers 0 whatever the update's outcome (it logs its own failure).
int run_background_mode(services::StartupServices& services);

}  // namespace rovendal::shell
