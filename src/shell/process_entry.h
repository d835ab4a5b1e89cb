#pragma once

#include <functional>
#include <span>
#include <string>

#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "services/startup_services.h"
#include "shell/app_context.h"
#include "shell/webview_data_folder.h"

namespace rovendal::shell {

// Exit codes of the process.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // a window-less job failed; the window could not start
inline constexpr int kExitStartupCrash = 101;  // the runtime or the application context failed

// Decided before the window exists and consumed once by the setup hook.
struct StartFlags {
  bool launched_with_startup = false;  // "--startup"
  // "--startup", MinimiseOnStartup on, no pending installer update, and neither
  // "--installer-updated" nor "--installer-update-failed".
  bool start_minimised = false;
};

struct WindowLaunch {
  StartFlags flags;
  const WebviewDataChoice* data_choice = nullptr;
};

// The window side of the windowed start: on Linux the GTK/WebKitGTK host.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Builds the window "main" with the tray and runs the event loop until the application exits,
  // calling setup_app() once the window exists. Answers the exit code asked for, or the failure
  // that kept the window (or its web view) from starting.
  virtual Result<int> run(AppContext& app, const WindowLaunch& launch) = 0;
  // The browser engine's version, for the note about a failed start.
  virtual Result<std::string> engine_version() = 0;
  // A modal error message box captioned "Rovendal Manager" (standard error without a display).
  virtual void show_error_message_box(const std::string& text) = 0;
};

struct ProcessServices {
  platform::Machine& machine;
  NetworkConfig network;
  services::StartupServices& startup;
  WindowHost& window;
  // The accounts of the process token and of the desktop, for the browser data folder.
  std::function<AccountFacts()> read_accounts;
};

// The process: reads the command line, runs the one window-less job it names or the windowed
// start, and answers the exit code. On return other threads may still run; the caller ends the
// process without joining them.
int run(std::span<const std::string> arguments, ProcessServices& services);

// The setup hook, once the window exists: starts the background update beside the window for
// "--startup" and hides the window for a minimised start.
void setup_app(AppContext& app, const StartFlags& flags, const std::function<void()>& hide_window);

}  // namespace rovendal::shell
