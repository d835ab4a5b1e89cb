/*
 * Runs the window-less jobs of the process entry: each calls one StartupServices method, turns its
 * outcome into an exit code, and writes a failure to the error log under a short task name. The
 * background job first builds a single-threaded runtime and always answers success once it exists.
 */
#include "shell/window_less_modes.h"

#include <cstdio>
#include <memory>
#include <system_error>

#include "base/tasks.h"
#include "services/error_log.h"
#include "services/installer_settings.h"
#include "shell/process_entry.h"

namespace rovendal::shell {

int run_uninstall_mode(platform::Machine& machine, services::StartupServices& services) {
  Result<void> outcome = services.uninstall_tracker();
  if (outcome.ok())
    return kExitSuccess;
  services::log_error(machine, "uninstall Rovendal", outcome.error().full_text());
  return kExitFailure;
}

int run_register_startup_mode(platform::Machine& machine, services::StartupServices& services) {
  // The settings are read by the registration step, so their defaults are written first.
  services::ensure_default_settings(machine.registry());
  Result<void> outcome = services::register_startup_from_settings(machine, services);
  if (outcome.ok())
    return kExitSuccess;
  services::log_error(machine, "register Rovendal startup task", outcome.error());
  return kExitFailure;
}

int run_unregister_startup_mode(platform::Machine& machine, services::StartupServices& services) {
  Result<void> outcome = services.set_startup_registration(false);
  if (outcome.ok())
    return kExitSuccess;
  services::log_error(machine, "unregister Rovendal startup task", outcome.error());
  return kExitFailure;
}

int run_background_mode(services::StartupServices& services) {
  std::unique_ptr<CurrentThreadRuntime> runtime;
  try {
    runtime = std::make_unique<CurrentThreadRuntime>();
  } catch (const std::system_error& failure) {
    // Without a runtime the error log is not used: the reason goes to standard error and the exit
    // code is kExitStartupCrash, not kExitFailure.
    std::fprintf(stderr, "Failed to create runtime: %s\n", failure.what());
    return kExitStartupCrash;
  }
  // The task logs its own failure; an escaped exception is its failure too and changes nothing.
  runtime->block_on([&] { services.background_update_task(*runtime, nullptr); }).ok();
  return kExitSuccess;
}

}  // namespace rovendal::shell
