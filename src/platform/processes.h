#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/win_path.h"

namespace rovendal::platform {

struct ProcessInfo {
  std::uint32_t pid = 0;
  // The executable's file name as Windows shows it in the process list ("eurotrucks2.exe").
  std::string executable_name;
};

// The machine's running processes.
class ProcessList {
 public:
  virtual ~ProcessList() = default;
  virtual Result<std::vector<ProcessInfo>> snapshot() = 0;
  virtual std::uint32_t current_process_id() = 0;
};

struct ProcessRequest {
  WinPath program;                     // absolute; never searched for on PATH
  std::vector<std::string> arguments;  // quoted for Windows by the runner
  // When set, the command line's arguments exactly as written, with no quoting added (Explorer's
  // /select,"path" needs its own quotes); `arguments` is then not used.
  std::optional<std::string> raw_arguments;
  // Added to (or replacing in) the child's environment only; the parent's stays unchanged.
  std::map<std::string, std::string> extra_environment;
  std::optional<WinPath> working_directory;
  bool hide_window = true;
};

struct ProcessOutcome {
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

// Starts programs. Windows' system programs ("schtasks.exe", "powershell.exe", "explorer.exe")
// are stood in for on Linux by small equivalents; every run is recorded with the exact Windows
// command line it would have used.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs to completion and collects the exit code and output.
  virtual Result<ProcessOutcome> run(const ProcessRequest& request) = 0;
  // Starts without waiting; the child outlives this process.
  virtual Result<void> spawn_detached(const ProcessRequest& request) = 0;
};

// The Windows command line for `program` and `arguments`, quoted as CommandLineToArgvW reads it.
std::string windows_command_line(const WinPath& program, const std::vector<std::string>& arguments);

// The Windows command line a request starts: the quoted program, then either its quoted arguments
// or its raw argument text after one blank.
std::string request_command_line(const ProcessRequest& request);

}  // namespace rovendal::platform
