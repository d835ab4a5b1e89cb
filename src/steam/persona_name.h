#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "steam_files/login_users.h"

namespace rovendal::steam {

inline constexpr std::uint64_t kLoginUsersCap = 1'048'576;
inline constexpr std::size_t kPersonaNameMaxCharacters = steam_files::kPersonaNameMaxCharacters;

// The persona name of `steam_id` (a SteamID64) in the text of Steam's "loginusers.vdf", read by
// the one reader of that file (steam_files/login_users.h): the first "PersonaName" (any letter
// case) whose value is not blank, directly inside the section named by the id inside the top-level
// section "users" (any letter case). At most its first 64 characters, unchanged otherwise.
std::optional<std::string> parse_persona_name(std::string_view text, std::string_view steam_id);

// The name from the first Steam root whose "config\loginusers.vdf" (its first 1 MiB, valid
// UTF-8, a plain file) yields one.
std::optional<std::string> find_persona_name(platform::FileSystem& files,
                                             const std::vector<platform::WinPath>& roots,
                                             std::string_view steam_id);

// find_persona_name over the per-user "SteamPath" (as stored) and then
// "C:\Program Files (x86)\Steam". Never fails.
std::optional<std::string> lookup_persona_name(platform::Machine& machine,
                                               std::string_view steam_id);

}  // namespace rovendal::steam
