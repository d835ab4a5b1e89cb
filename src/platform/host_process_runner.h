#pragma once

#include <memory>
#include <string>

#include "platform/emulated_paths.h"
#include "platform/environment.h"
#include "platform/processes.h"
#include "platform/stand_in_programs.h"

namespace rovendal::platform {

// The emulated machine's process runner. A program with a stand-in runs as that stand-in; any
// other is mapped to its host path and executed directly with its argument vector (never through
// a shell). The child's environment is the machine environment's snapshot with the request's
// extra variables, given to the child alone. Every start is recorded in `command_log_path` (see
// command_log.h), with the Windows command line it stands for.
std::unique_ptr<ProcessRunner> make_host_process_runner(const EmulatedPaths& paths,
                                                        Environment& environment,
                                                        StandInPrograms& stand_ins,
                                                        std::string command_log_path);

}  // namespace rovendal::platform
