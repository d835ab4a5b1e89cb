#pragma once

#include <memory>

#include "platform/emulated_paths.h"
#include "platform/stand_in_programs.h"

namespace rovendal::platform {

// explorer.exe: opens the folder it is given (for "/select,PATH" the folder holding PATH) in the
// desktop's file manager through xdg-open, when the environment names a display; without one it
// does nothing. Exits 0.
std::shared_ptr<StandInProgram> make_explorer_stand_in(const EmulatedPaths& paths);

// A stand-in that does nothing and exits 0, so a run is only recorded. powershell.exe starts as
// this until a part of the program installs a stand-in for the scripts it runs.
std::shared_ptr<StandInProgram> make_recording_stand_in();

}  // namespace rovendal::platform
