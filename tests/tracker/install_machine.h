#pragma once

// The emulated machine as the registered installer sees it, for the install tests and their helper
// process: the installer's registered executable is the running one, and the file system can be
// swapped for one that injects faults.

#include <unistd.h>

#include <fstream>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "platform/machine_wrapper.h"
#include "platform/processes.h"

namespace rovendal::tracker::testing {

inline constexpr std::string_view kRegisteredInstaller =
    "C:\\Program Files\\Rovendal Installer\\rovendal-installer.exe";

// The machine's real process list, narrowed to the children of this process, so that programs named
// like a game that other test runs on the host start cannot stop these installs.
class OwnChildProcesses final : public platform::ProcessList {
 public:
  explicit OwnChildProcesses(platform::ProcessList& inner) : inner_(inner) {}

  Result<std::vector<platform::ProcessInfo>> snapshot() override {
    auto all = inner_.snapshot();
    if (!all.ok())
      return all;
    std::vector<platform::ProcessInfo> own;
    for (const platform::ProcessInfo& process : *all) {
      if (parent_of(process.pid) == static_cast<long>(::getpid()))
        own.push_back(process);
    }
    return own;
  }
  std::uint32_t current_process_id() override { return inner_.current_process_id(); }

 private:
  // The fourth field of /proc/PID/stat, after the command name in parentheses; -1 when the
  // process has gone meanwhile (reading its file then fails with "No such process").
  static long parent_of(std::uint32_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    try {
      text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
      return -1;
    }
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 4 > text.size())
      return -1;
    return std::strtol(text.c_str() + close + 4, nullptr, 10);
  }

  platform::ProcessList& inner_;
};

// The machine with the registered installer as the running executable, its own stand-in
// programs, and a file system a test may swap (for fault injection).
class InstallMachine final : public platform::MachineWrapper {
 public:
  explicit InstallMachine(platform::Machine& inner)
      : MachineWrapper(inner), processes_(inner.processes()) {}

  platform::FileSystem* files_override = nullptr;

  platform::FileSystem& files() override {
    return files_override != nullptr ? *files_override : MachineWrapper::files();
  }
  platform::ProcessList& processes() override { return processes_; }
  Result<platform::WinPath> current_executable() override {
    return platform::WinPath(std::string(kRegisteredInstaller));
  }

 private:
  OwnChildProcesses processes_;
};

}  // namespace rovendal::tracker::testing
