#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "tool_io.h"

namespace rovendal::machine_tool {

// reg.exe's add, query and delete over a Registry, with its syntax, messages and output layout:
//
//   reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f] [/reg:32 | /reg:64]
//   reg query KEY [/v NAME | /ve] [/s] [/reg:32 | /reg:64]
//   reg delete KEY [/v NAME | /ve | /va] [/f] [/reg:32 | /reg:64]
//
// KEY starts with HKLM, HKCU, HKU or their long names. Without /f, add asks before overwriting a
// value and delete asks before deleting, reading the answer from standard input. Answers the exit
// code: 0 on success, 1 on failure.
int run_reg_command(platform::Registry& registry, const std::vector<std::string>& arguments,
                    const ToolIo& io);

}  // namespace rovendal::machine_tool
