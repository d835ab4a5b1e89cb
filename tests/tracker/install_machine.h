#pragma once

// The emulated machine as the registered installer sees it, for the install tests and their helper
// process: the installer's registered executable is the running one, and the file system can be
// swapped for one that injects faults.

#include <string_view>

#include "platform/machine.h"

namespace rovendal::tracker::testing {

inline constexpr std::string_view kRegisteredInstaller =
    "C:\\Program Files\\Rovendal Installer\\rovendal-installer.exe";

// The machine with the registered installer as the running executable, its own stand-in
// programs, and a file system a test may swap (for fault injection).
class InstallMachine final : public platform::Machine {
 public:
  explicit InstallMachine(platform::Machine& inner) : inner_(inner) {}

  platform::FileSystem* files_override = nullptr;

  platform::FileSystem& files() override {
    return files_override != nullptr ? *files_override : inner_.files();
  }
  platform::Registry& registry() override { return inner_.registry(); }
  platform::Environment& environment() override { return inner_.environment(); }
  platform::KnownFolders& known_folders() override { return inner_.known_folders(); }
  platform::ProcessList& processes() override { return inner_.processes(); }
  platform::ProcessRunner& runner() override { return inner_.runner(); }
  Clock& clock() override { return inner_.clock(); }
  platform::Accounts& accounts() override { return inner_.accounts(); }
  Result<platform::WinPath> current_executable() override {
    return platform::WinPath(std::string(kRegisteredInstaller));
  }

 private:
  platform::Machine& inner_;
};

}  // namespace rovendal::tracker::testing
