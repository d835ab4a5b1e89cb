#pragma once

#include <span>
#include <string>

namespace rovendal::shell {

// What the process was started to do. A switch counts only when an argument equals it exactly
// (whole argument, case-sensitive); position and repetition do not matter and every other
// argument is ignored. The first of the window-less jobs that is present decides, in this order.
enum class StartMode {
  uninstall,           // "--uninstall-rovendal"
  register_startup,    // "--register-startup"
  unregister_startup,  // "--unregister-startup"
  background,          // "--background"
  windowed,            // none of the above
};

struct CommandLine {
  StartMode mode = StartMode::windowed;
  bool startup = false;                  // "--startup"
  bool installer_updated = false;        // "--installer-updated"
  bool installer_update_failed = false;  // "--installer-update-failed"
};

// `arguments` is the whole argument list, the program path included.
CommandLine read_command_line(std::span<const std::string> arguments);

}  // namespace rovendal::shell
