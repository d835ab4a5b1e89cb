#pragma once

// The emulated machine as the registered installer sees it, for the install tests and their helper
// process: the installer's registered executable is the running one, and the file system can be
// swapped for one that injects faults.

#include <memory>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "platform/machine_wrapper.h"
#include "platform/processes.h"
#include "support/own_child_processes_linux.h"

namespace rovendal::tracker::testing {

inline constexpr std::string_view kRegisteredInstaller =
    "C:\\Program Files\\Rovendal Installer\\rovendal-installer.exe";

// The machine with the registered installer as the running executable, its own stand-in
// programs, and a file system a test may swap (for fault injection).
class InstallMachine final : public platform::MachineWrapper {
 public:
  explicit InstallMachine(platform::Machine& inner)
      : MachineWrapper(inner), processes_(test_support::own_child_processes()) {}

  platform::FileSystem* files_override = nullptr;

  platform::FileSystem& files() override {
    return files_override != nullptr ? *files_override : MachineWrapper::files();
  }
  platform::ProcessList& processes() override { return *processes_; }
  Result<platform::WinPath> current_executable() override {
    return platform::WinPath(std::string(kRegisteredInstaller));
  }

 private:
  std::unique_ptr<platform::ProcessList> processes_;
};

}  // namespace rovendal::tracker::testing
