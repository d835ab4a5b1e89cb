/*
 * Gathers the machine facts a diagnostic collection starts from: game logs and folders, the
 * installed release, Steam's roots and active account, installer and error-log details, running
 * games and the settings path. Each fact is read on its own from the machine's registry,
 * environment, files or processes, and one that cannot be established is left empty instead of
 * stopping the rest.
 */
#include "diagnostics/collection/diagnostic_environment.h"

#include "diagnostics/collection/tracker_settings_facts.h"
#include "services/error_log.h"
#include "services/installer_settings.h"
#include "tracker/games/game_logs.h"
#include "tracker/games/game_paths.h"
#include "tracker/games/running_games.h"
#include "tracker/games/steam_folders.h"
#include "tracker/install/installed_release.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::string_view kSteamActiveProcessKey = "Software\\Valve\\Steam\\ActiveProcess";

// Only a log that both exists and has a known path counts, so the environment never names a
// missing log file.
std::optional<platform::WinPath> existing_game_log(platform::Machine& machine,
                                                   std::string_view tracker_game_id) {
  const tracker::GameLogPath log = tracker::game_log_path(machine, tracker_game_id);
  if (!log.exists || !log.path)
    return std::nullopt;
  return platform::WinPath(*log.path);
}

std::optional<platform::WinPath> optional_path(const std::optional<std::string>& text) {
  if (!text)
    return std::nullopt;
  return platform::WinPath(*text);
}

}  // namespace

std::optional<std::uint32_t> read_active_steam_user(platform::Registry& registry) {
  Result<platform::RegistryValue> value =
      registry.get_value(platform::Hive::current_user, kSteamActiveProcessKey, "ActiveUser",
                         platform::RegistryView::view64);
  // A failed read or data of any length other than four bytes gives nothing, which also keeps the
  // byte lambda below from indexing past the buffer.
  if (!value.ok() || value->data.size() != 4)
    return std::nullopt;
  // Going through unsigned char keeps a byte above 0x7F from sign-extending into the upper bits.
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(value->data[i]));
  };
  // Shifts bind tighter than '|', so each byte lands in its own eight bits: data 01 02 00 00 read
  // little-endian gives 0x201, that is 513.
  if (value->type == platform::ValueType::dword)
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  // The same data 01 02 00 00 read big-endian puts byte 0 on top and gives 0x01020000.
  if (value->type == platform::ValueType::dword_big_endian)
    return byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
  return std::nullopt;
}

DiagnosticEnvironment diagnostic_environment(platform::Machine& machine,
                                             const NetworkConfig& network) {
  DiagnosticEnvironment environment;
  environment.ets2_game_log = existing_game_log(machine, "eut2");
  environment.ats_game_log = existing_game_log(machine, "ats");
  const tracker::DetectedGamePaths folders = tracker::detect_game_paths(machine);
  environment.ets2_game_folder = optional_path(folders.ets2);
  environment.ats_game_folder = optional_path(folders.ats);
  // Version and branch are set together, and only when the installed release's metadata could be
  // read.
  if (const auto installed = tracker::read_installed_metadata(machine, network)) {
    environment.installed_version = installed->version;
    environment.installed_branch = installed->branch;
  }
  // An unset environment variable leaves the folder empty.
  environment.local_app_data = optional_path(machine.environment().get("LOCALAPPDATA"));
  environment.program_data = optional_path(machine.environment().get("ProgramData"));
  environment.steam_roots = tracker::steam_install_path(machine.registry(), machine.environment());
  environment.active_user = read_active_steam_user(machine.registry());
  environment.installer_version = services::get_installer_version();
  environment.error_log_path = services::error_log_path(machine);
  environment.games_running = tracker::check_games_running(machine.processes());
  environment.tracker_settings_path = tracker_settings_file(machine);
  return environment;
}

}  // namespace rovendal::diagnostics
