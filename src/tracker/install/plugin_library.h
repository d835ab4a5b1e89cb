#pragma once

#include <optional>

#include "base/result.h"
#include "platform/win_path.h"
#include "releases/manifest_records.h"

namespace rovendal::tracker {

// Where a release's plugin library "Rovendal.dll" (ASCII case ignored) goes: its fixed location
// joined with its name as written. Nothing when the release has none; a game-relative location
// fails with "Rovendal.dll must be installed under C:\Rovendal".
Result<std::optional<platform::WinPath>> plugin_dll_path(const WindowsPlatform& platform);

}  // namespace rovendal::tracker
