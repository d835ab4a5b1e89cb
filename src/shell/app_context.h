#pragma once

#include <memory>

#include "base/critical_sections.h"
#include "base/network_config.h"
#include "base/result.h"
#include "base/tasks.h"
#include "base/wake_signal.h"
#include "platform/machine.h"
#include "services/startup_services.h"
#include "shell/command_context.h"

namespace rovendal::shell {

// What lives for the whole windowed (or --ipc-stdio) run: the machine, the shared task runtime,
// the critical-section guard that the exit waits for, and the Steam sign-in's cancel signal.
class AppContext {
 public:
  // Starts the shared multi-threaded runtime; fails when its threads cannot be started.
  static Result<std::unique_ptr<AppContext>> create(platform::Machine& machine,
                                                    services::StartupServices& services,
                                                    NetworkConfig network);

  platform::Machine& machine() { return machine_; }
  ThreadPoolRuntime& runtime() { return *runtime_; }
  CriticalSections& critical_sections() { return critical_sections_; }
  services::StartupServices& services() { return services_; }

  // What the dispatcher's command bodies run against.
  CommandContext command_context();

 private:
  AppContext(platform::Machine& machine, services::StartupServices& services, NetworkConfig network,
             std::unique_ptr<ThreadPoolRuntime> runtime)
      : machine_(machine),
        services_(services),
        network_(std::move(network)),
        runtime_(std::move(runtime)) {}

  platform::Machine& machine_;
  services::StartupServices& services_;
  NetworkConfig network_;
  CriticalSections critical_sections_;
  WakeSignal steam_sign_in_cancel_;
  diagnostics::DiagnosticPackageState diagnostic_packages_;
  std::unique_ptr<ThreadPoolRuntime> runtime_;
};

}  // namespace rovendal::shell
