#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/test_hooks.h"
#include "platform/registry.h"

namespace rovendal::services {

// The installer's own switches, kept in HKEY_CURRENT_USER under kInstallerSettingsKey.
struct InstallerSettings {
  bool auto_update = true;           // "AutoUpdate"
  bool run_on_startup = true;        // "RunOnStartup"
  bool minimise_on_startup = false;  // "MinimiseOnStartup"
};

inline constexpr std::string_view kInstallerSettingsKey =
    "SOFTWARE\\Kestrane Technologies\\Rovendal";

// Creates (true) or removes (false) the logon task that starts the installer with "--startup".
using StartupRegistration = std::function<Result<void>(bool register_task)>;

// The three switches as stored now. Never fails: a switch that cannot be read has its default, and
// all three do when the key cannot be opened. A switch is on only for a 4-byte REG_DWORD (or
// REG_DWORD_BIG_ENDIAN) holding exactly 1; any other number is off; any other type or length gives
// the default.
InstallerSettings read_installer_settings(platform::Registry& registry);

// Creates the key with the defaults when it does not exist yet; an existing key is left as it is,
// missing values included. Never fails and reports nothing.
void ensure_default_settings(platform::Registry& registry);

// Switches automatic updates; switching them off also switches off run on start-up and minimised
// start and removes the logon task. A failure answers its text (only the outermost message of a
// failed logon-task removal).
Result<void> set_auto_update(platform::Registry& registry, bool enabled,
                             const StartupRegistration& set_startup_registration);
// Switches run on start-up and creates or removes the logon task to match.
Result<void> set_run_on_startup(platform::Registry& registry, bool enabled,
                                const StartupRegistration& set_startup_registration);
// Switches the minimised start through the logon task.
Result<void> set_minimise_on_startup(platform::Registry& registry, bool enabled);

// The installer's compiled-in version, "1.2.2".
std::string get_installer_version();
// The running Manager's version: the compiled-in one, or a test build's hook in its place, so that
// a restart can prove a version rise.
std::string get_installer_version(const TestHooks& hooks);

// {"auto_update":..,"run_on_startup":..,"minimise_on_startup":..} in this order.
nlohmann::ordered_json to_json(const InstallerSettings& settings);

}  // namespace rovendal::services
