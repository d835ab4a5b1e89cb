#pragma once

#include <string>
#include <vector>

#include "platform/emulated_machine.h"
#include "tool_io.h"

namespace rovendal::machine_tool {

// The commands besides reg, for seeding and inspecting a machine:
//
//   path WINPATH                 the host path a Windows path maps to
//   winpath HOSTPATH             the Windows path of a host path
//   mkdir WINPATH                creates a folder with its missing parents
//   write WINPATH                writes standard input to a file (parents created)
//   read WINPATH                 writes a file to standard output
//   link TARGET LINK [/J]        a symbolic link, or a junction with /J
//   placeholder WINPATH [TAG]    marks an entry as a reparse point that is not a link
//                                (default tag 0x9000001A, a cloud placeholder)
//   tasks                        the scheduled tasks, one per line
//   env [NAME]                   the machine's environment, or one variable
//
// Answers the exit code, or -1 when `command` is none of these.
int run_machine_command(platform::EmulatedMachine& machine, const std::string& command,
                        const std::vector<std::string>& arguments, const ToolIo& io);

}  // namespace rovendal::machine_tool
