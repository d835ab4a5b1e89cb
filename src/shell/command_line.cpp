/*
 * Turns the process arguments into a start mode and three flags. Each switch is found by exact
 * comparison with every argument, the program path included. The if-else chain picks the first
 * window-less mode present, so "--background --uninstall-rovendal" gives uninstall. The three
 * flags are read independently of the mode.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <string_view>

namespace rovendal::shell {

namespace {

bool has_switch(std::span<const std::string> arguments, std::string_view name) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [name](const std::string& argument) { return argument == name; });
}

}  // namespace

CommandLine read_command_line(std::span<const std::string> arguments) {
  CommandLine line;
  if (has_switch(arguments, "--uninstall-rovendal")) {
    line.mode = StartMode::uninstall;
  } else if (has_switch(arguments, "--register-startup")) {
    line.mode = StartMode::register_startup;
  } else if (has_switch(arguments, "--unregister-startup")) {
    line.mode = StartMode::unregister_startup;
  } else if (has_switch(arguments, "--background")) {
    line.mode = StartMode::background;
  }
  line.startup = has_switch(arguments, "--startup");
  line.installer_updated = has_switch(arguments, "--installer-updated");
  line.installer_update_failed = has_switch(arguments, "--installer-update-failed");
  return line;
}

}  // namespace rovendal::shell
