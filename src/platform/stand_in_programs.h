#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/processes.h"
#include "platform/win_path.h"

namespace rovendal::platform {

// One run of a stood-in program: what Windows would have started.
struct StandInRun {
  const ProcessRequest& request;
  // The exact command line Windows would get, and its arguments as the program would read them
  // back from it (CommandLineToArgvW), without the program name.
  std::string command_line;
  std::vector<std::string> arguments;
  // The child's whole environment: the machine's environment with the request's additions.
  std::map<std::string, std::string> environment;
};

// A small Linux equivalent of a Windows system program.
class StandInProgram {
 public:
  virtual ~StandInProgram() = default;
  virtual Result<ProcessOutcome> run(const StandInRun& run) = 0;
};

// The stood-in programs of the emulated machine, by Windows path (compared ignoring case). The
// machine installs schtasks.exe, powershell.exe and explorer.exe; other parts of the program
// replace or add stand-ins here (the toast notifications replace powershell.exe's).
class StandInPrograms {
 public:
  void install(const WinPath& program, std::shared_ptr<StandInProgram> stand_in);
  // The stand-in for `program`, or nullptr when it runs for real.
  std::shared_ptr<StandInProgram> find(const WinPath& program) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<StandInProgram>> programs_;
};

// Where the machine's stood-in system programs are.
inline constexpr const char* kSchtasksPath = "C:\\Windows\\System32\\schtasks.exe";
inline constexpr const char* kPowerShellPath =
    "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
inline constexpr const char* kExplorerPath = "C:\\Windows\\explorer.exe";

}  // namespace rovendal::platform
