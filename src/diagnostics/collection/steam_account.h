#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/collection/diagnostic_report.h"
#include "platform/file_system.h"

namespace rovendal::diagnostics {

// One account block of Steam's "config\loginusers.vdf".
struct SteamLoginUser {
  std::string steam_id;
  std::optional<std::string> account_name;
  std::optional<std::string> persona_name;
  bool most_recent = false;
  std::int64_t timestamp = 0;
};

// The accounts of a "loginusers.vdf" text: one per account section of steam_files'
// read_login_users, in text order. The names are the first "AccountName" and "PersonaName" pairs
// (key case as written), trimmed of white space; an empty value gives an empty name. most_recent
// is the first "MostRecent" pair holding "0" or "1"; timestamp the first "Timestamp" pair holding
// ASCII digits (0 when none, or too large).
std::vector<SteamLoginUser> parse_login_users(std::string_view vdf_text);

// The account chosen among `users`: the one Steam reports active now (a non-zero account number),
// else the most recent one with the greatest timestamp (the later block on a tie).
std::optional<SteamAccountFacts> choose_steam_account(const std::vector<SteamLoginUser>& users,
                                                      std::optional<std::uint32_t> active_user);

// Reads the Steam folder's account files and chooses the account this computer uses. Adds the
// failure "Steam account could not be determined" when none can be chosen.
std::optional<SteamAccountFacts> identify_steam_account(platform::FileSystem& files,
                                                        const platform::WinPath& steam_root,
                                                        std::optional<std::uint32_t> active_user,
                                                        DiagnosticReport& report);

}  // namespace rovendal::diagnostics
