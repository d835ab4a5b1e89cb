#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/critical_sections.h"
#include "base/network_config.h"
#include "base/result.h"
#include "base/tasks.h"
#include "base/wake_signal.h"
#include "diagnostics/package/package_commands.h"
#include "platform/machine.h"
#include "services/installer_settings.h"
#include "steam/sign_in_state.h"
#include "steam/steam_commands.h"

namespace rovendal::shell {

// What the command bodies run against. Everything is owned by the application context and
// outlives the dispatcher.
struct CommandContext {
  platform::Machine* machine = nullptr;
  // Where the release commands talk to.
  const NetworkConfig* network = nullptr;
  // The shared multi-threaded runtime of the task commands.
  Tasks* tasks = nullptr;
  // Held by every all-or-nothing replacement and finalisation; the exit waits for them.
  CriticalSections* critical_sections = nullptr;
  // One diagnostic package at a time, and where the last one went.
  diagnostics::DiagnosticPackageState* diagnostic_packages = nullptr;
  // The Steam sign-in's process-wide state: its permit, cancel signal and waiting address.
  steam::SignInState* steam_sign_in = nullptr;
  // The time limits of a Steam sign-in.
  steam::SignInTimings steam_sign_in_timings;
  // Creates (true) or removes (false) the logon task; the settings commands call it.
  services::StartupRegistration set_startup_registration;
  // Opens a web address in the default browser.
  std::function<Result<void>(const std::string& url)> open_url;
};

}  // namespace rovendal::shell
