#pragma once

#include <optional>

#include "base/result.h"
#include "platform/machine.h"
#include "steam/steam_connection.h"

namespace rovendal::steam {

inline constexpr std::uint64_t kSteamAccountFileCap = 4'096;

// "steam-account.json" in the folder "Rovendal" of the roaming application data folder; none when
// that folder is not available.
std::optional<platform::WinPath> steam_account_path(platform::Machine& machine);

// The stored connection, or none for every problem (no folder, no file, a link, a pipe, more than
// 4,096 bytes, text that is not the stored form). Never logs.
std::optional<SteamConnection> load_steam_connection(platform::Machine& machine);

// Replaces "steam-account.json" with the connection, all or nothing.
Result<void> save_steam_connection(platform::Machine& machine, const SteamConnection& connection);

// Deletes "steam-account.json"; a missing file or folder counts as deleted. Fails with "Could not
// remove {path}" and the system's error as its cause.
Result<void> remove_steam_connection(platform::Machine& machine);

}  // namespace rovendal::steam
