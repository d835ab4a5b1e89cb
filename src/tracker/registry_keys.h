#pragma once

#include <string_view>

#include "services/installer_settings.h"

namespace rovendal::tracker {

// HKEY_CURRENT_USER: the installer's settings key, which also keeps the chosen game logs and the
// registered executable for the logon task.
inline constexpr std::string_view kSettingsKey = services::kInstallerSettingsKey;
// HKEY_CURRENT_USER: the user's environment variables.
inline constexpr std::string_view kUserEnvironmentKey = "Environment";
// HKEY_CURRENT_USER: per-user programs started at logon (the first-generation tracker's entry).
inline constexpr std::string_view kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// HKEY_CURRENT_USER: the Explorer shell folders, whose "Personal" value is the Documents folder.
inline constexpr std::string_view kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace rovendal::tracker
