#pragma once

#include "base/result.h"
#include "platform/machine.h"

namespace rovendal {

inline constexpr std::string_view kInstallerExecutableName = "rovendal-installer.exe";
inline constexpr std::string_view kInstallerStateFolderName = ".rovendal-state";

// The running executable's path as the operating system reports it, once it is proven to be the
// installer executable that setup registered on this machine (the uninstall entry's
// "InstallLocation" or the product key's default value, 64-bit view first, then 32-bit). A copy
// started from anywhere else, a malformed registration or a path through a link fails.
Result<platform::WinPath> registered_installer_executable(platform::Machine& machine);

// The installer's state folder, ".rovendal-state" beside the registered executable. It is not
// created here.
Result<platform::WinPath> installer_state_dir(platform::Machine& machine);

}  // namespace rovendal
