#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/file_system.h"
#include "platform/win_path.h"

namespace rovendal::tracker {

// The path a snapshot uses for a destination: a file in a folder under "C:\Rovendal" spelled as
// the fixed location rules spell it, or a file in the canonical "bin\win_x64" folder of the game
// folder the destination names, which holds the game's executable; a plugin folder that resolves
// outside that game folder (a "bin" swapped for a link) is refused. Anything else is refused.
Result<platform::WinPath> validate_rollback_destination(platform::FileSystem& files,
                                                        std::string_view destination);

}  // namespace rovendal::tracker
