#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/processes.h"

namespace rovendal::tracker {

inline constexpr std::string_view kStartupTaskName = "Rovendal Background Update";
// The longest task command (/TR) that Task Scheduler accepts, in UTF-16 code units.
inline constexpr std::size_t kMaxTaskCommandLength = 261;

// The logon task's command, "\"<executable>\" --startup". The path must be valid Unicode with no
// double quote or control character (either would break the quoting of the command), and the
// whole command must fit the Task Scheduler's limit; otherwise nothing may be registered.
Result<std::string> startup_task_command(std::string_view executable_path);

// schtasks.exe arguments, each one argument as it must reach the program.
std::vector<std::string> create_startup_task_arguments(std::string_view task_command);
std::vector<std::string> delete_startup_task_arguments();
std::vector<std::string> query_startup_task_arguments();

// True when schtasks reports that it was refused access (the task may well still exist).
bool schtasks_refused_access(const platform::ProcessOutcome& outcome);

}  // namespace rovendal::tracker
