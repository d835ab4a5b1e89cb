#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/network_config.h"
#include "platform/machine.h"
#include "platform/win_path.h"

namespace rovendal::diagnostics {

// The machine facts every diagnostic collection starts from, gathered afresh each time.
struct DiagnosticEnvironment {
  std::optional<platform::WinPath> ets2_game_log;  // only when the log file exists
  std::optional<platform::WinPath> ats_game_log;
  std::optional<platform::WinPath> ets2_game_folder;
  std::optional<platform::WinPath> ats_game_folder;
  std::optional<std::string> installed_version;
  std::optional<std::string> installed_branch;
  std::optional<platform::WinPath> local_app_data;
  std::optional<platform::WinPath> program_data;
  std::vector<platform::WinPath> steam_roots;
  std::optional<std::uint32_t> active_user;
  std::string installer_version;
  platform::WinPath error_log_path;
  std::vector<std::string> games_running;
  std::optional<platform::WinPath> tracker_settings_path;
  std::string platform_name = "Windows";
};

// Gathers the facts in the order above. Blocks on the registry, the files and the process list;
// never fails (what cannot be established is absent or empty).
DiagnosticEnvironment diagnostic_environment(platform::Machine& machine,
                                             const NetworkConfig& network);

// Steam's active account number from HKEY_CURRENT_USER "Software\Valve\Steam\ActiveProcess"
// "ActiveUser": a REG_DWORD (little-endian) or REG_DWORD_BIG_ENDIAN of exactly four bytes.
std::optional<std::uint32_t> read_active_steam_user(platform::Registry& registry);

}  // namespace rovendal::diagnostics
