#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/processes.h"

namespace rovendal::platform {

// A host program started directly with an argument vector; no shell is ever involved.
struct HostCommand {
  std::string program;                   // absolute host path
  std::vector<std::string> arguments;    // argv[1..]
  std::vector<std::string> environment;  // "NAME=VALUE", the child's whole environment
  std::optional<std::string> working_directory;
};

// Runs to completion (posix_spawn), standard input from /dev/null, collecting both outputs.
// A child ended by a signal answers 128 plus the signal number.
Result<ProcessOutcome> run_host_command(const HostCommand& command);

// Starts the program in a new session, detached from this process (a double fork), so it outlives
// us and leaves no zombie behind. A failure to execute the program is reported.
Result<void> spawn_host_detached(const HostCommand& command);

}  // namespace rovendal::platform
