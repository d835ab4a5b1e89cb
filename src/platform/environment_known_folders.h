#pragma once

#include <memory>

#include "platform/environment.h"
#include "platform/known_folders.h"

namespace rovendal::platform {

// Known folders read from the environment as the emulated machine seeds it: LOCALAPPDATA,
// APPDATA, ProgramData, USERPROFILE (Desktop and Documents below it), ProgramFiles,
// ProgramFiles(x86), TEMP and SystemRoot (System32 below it). A variable that is unset or empty
// makes its folder unknown (ErrorKind::not_found), which is how tests take a folder away.
std::unique_ptr<KnownFolders> make_environment_known_folders(Environment& environment);

}  // namespace rovendal::platform
