#pragma once

#include <map>
#include <string>

#include "base/result.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/seeded_accounts.h"

namespace rovendal::platform {

// What a fresh Windows machine already has, for the emulated one.

// "C:\Users\<name>" of a user.
std::string profile_folder(const std::string& user);

// The Windows variables of the process user's logon: USERPROFILE, LOCALAPPDATA, APPDATA, TEMP...
std::map<std::string, std::string> windows_environment(const AccountSeed& accounts);

// The system folders and every seeded user's profile folders; existing ones are left alone.
Result<void> create_standard_folders(FileSystem& files, const AccountSeed& accounts);

// ProfileList entries and each user's User Shell Folders "Local AppData", and the Windows version
// under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion.
Result<void> seed_registry(Registry& registry, const AccountSeed& accounts);

}  // namespace rovendal::platform
