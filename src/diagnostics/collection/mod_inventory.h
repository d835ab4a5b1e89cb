#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "diagnostics/collection/diagnostic_report.h"
#include "platform/file_system.h"
#include "tracker/games/steam_game.h"

namespace rovendal::diagnostics {

// How many items each mod list keeps; the rest are only counted.
inline constexpr std::size_t kModListCap = 1000;

// The game's own archives and downloadable content are not mods.
std::optional<ModItem> mounted_scs_candidate(std::string_view device_text);

// The mods the primary game log reports and those beside it and in the Steam Workshop, with the
// ones whose names suggest trailers or freight. Never fails.
ModFacts collect_mod_inventory(platform::FileSystem& files, std::string_view game_log_text,
                               const platform::WinPath& game_log_path,
                               const tracker::SteamGame& game);

}  // namespace rovendal::diagnostics
