#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace rovendal::platform {

// What the process runner started, one JSON object per line in "<root>/runner/commands.jsonl":
//
//   {"program":"C:\\Windows\\System32\\schtasks.exe","command_line":"\"C:\\...\" /Query ...",
//    "extra_environment":["NAME"],"detached":false,"exit_code":0}
//
// Only the names of the extra environment variables are kept, never their values. exit_code is
// null for a detached start and for a program that could not be started ("error" then says why).
struct CommandRecord {
  std::string program;
  std::string command_line;
  std::vector<std::string> extra_environment;
  bool detached = false;
  std::optional<int> exit_code;
  std::optional<std::string> error;
};

std::string command_record_json(const CommandRecord& record);

// Appends the record to the log file at `host_path` (one write, so lines of several processes
// never interleave).
Result<void> append_command_record(const std::string& host_path, const CommandRecord& record);

}  // namespace rovendal::platform
