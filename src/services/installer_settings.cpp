/*
 * Keeps the installer's three switches as double-word values under kInstallerSettingsKey in the
 * current user's 64-bit registry view. Two of the switches are tied to a logon task through the
 * StartupRegistration the caller passes in. Each setter first creates or opens the key, then
 * writes, and touches the task only after its registry writes. Turning auto update off also writes
 * the other two switches off and removes the task. Reading falls back to defaults per switch, and
 * ensure_default_settings fills in a key only when it is not there yet.
 */
#include "services/installer_settings.h"

#include <cstdint>
#include <optional>

#include "services/app_identity.h"

namespace rovendal::services {

namespace {

using platform::Hive;
using platform::RegistryValue;
using platform::RegistryView;
using platform::ValueType;

constexpr std::string_view kAutoUpdate = "AutoUpdate";
constexpr std::string_view kRunOnStartup = "RunOnStartup";
constexpr std::string_view kMinimiseOnStartup = "MinimiseOnStartup";

// The number a switch holds, or nothing when the value is not a 4-byte double word of either byte
// order (then the switch keeps its default).
std::optional<std::uint32_t> stored_number(const RegistryValue& value) {
  // Example: the bytes 01 00 00 00 as REG_DWORD give 1, but as REG_DWORD_BIG_ENDIAN they give
  // 0x01000000.
  if (value.data.size() != 4)
    return std::nullopt;
  const auto byte = [&](int i) {
    // The unsigned char step stops a signed char such as 0xFF from widening to 0xFFFFFFFF.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(value.data[i]));
  };
  if (value.type == ValueType::dword)
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  if (value.type == ValueType::dword_big_endian) {
    return byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
  }
  return std::nullopt;
}

bool read_switch(platform::Registry& registry, std::string_view name, bool fallback) {
  // Any read failure, a missing value included, gives the fallback.
  auto value =
      registry.get_value(Hive::current_user, kInstallerSettingsKey, name, RegistryView::view64);
  if (!value.ok())
    return fallback;
  const std::optional<std::uint32_t> number = stored_number(*value);
  if (!number)
    return fallback;
  // Only exactly 1 is on: a stored 2 reads as off, not as the default.
  return *number == 1;
}

Result<void> write_switch(platform::Registry& registry, std::string_view name, bool on) {
  return registry.set_value(Hive::current_user, kInstallerSettingsKey, name,
                            RegistryValue::dword(on ? 1 : 0), RegistryView::view64);
}

Result<void> open_key_for_writing(platform::Registry& registry) {
  return registry.create_key(Hive::current_user, kInstallerSettingsKey, RegistryView::view64);
}

// A failed logon-task change answers its outermost message only.
Result<void> outermost_only(Result<void> outcome) {
  // On failure a new error is built from the outermost text alone.
  if (outcome.ok())
    return outcome;
  return Error(outcome.error().text());
}

}  // namespace

InstallerSettings read_installer_settings(platform::Registry& registry) {
  const InstallerSettings defaults;
  // A key whose existence cannot be checked is treated like a missing one.
  auto key = registry.key_exists(Hive::current_user, kInstallerSettingsKey, RegistryView::view64);
  if (!key.ok() || !*key)
    return defaults;
  // Each switch is read on its own, so one bad value resets only that switch.
  InstallerSettings settings;
  settings.auto_update = read_switch(registry, kAutoUpdate, defaults.auto_update);
  settings.run_on_startup = read_switch(registry, kRunOnStartup, defaults.run_on_startup);
  settings.minimise_on_startup =
      read_switch(registry, kMinimiseOnStartup, defaults.minimise_on_startup);
  return settings;
}

void ensure_default_settings(platform::Registry& registry) {
  auto key = registry.key_exists(Hive::current_user, kInstallerSettingsKey, RegistryView::view64);
  // A failed existence check falls through to an attempt to create the key.
  if (key.ok() && *key)
    return;
  if (!open_key_for_writing(registry).ok())
    return;
  // Each write is attempted regardless of whether the earlier ones failed.
  const InstallerSettings defaults;
  (void)write_switch(registry, kAutoUpdate, defaults.auto_update);
  (void)write_switch(registry, kRunOnStartup, defaults.run_on_startup);
  (void)write_switch(registry, kMinimiseOnStartup, defaults.minimise_on_startup);
}

Result<void> set_auto_update(platform::Registry& registry, bool enabled,
                             const StartupRegistration& set_startup_registration) {
  ROVENDAL_TRY(open_key_for_writing(registry));
  ROVENDAL_TRY(write_switch(registry, kAutoUpdate, enabled));
  // Turning auto update on leaves the other switches and the logon task as they are.
  if (enabled)
    return success();
  // If removing the task fails later, these switches stay written as off.
  ROVENDAL_TRY(write_switch(registry, kRunOnStartup, false));
  ROVENDAL_TRY(write_switch(registry, kMinimiseOnStartup, false));
  return outermost_only(set_startup_registration(false));
}

Result<void> set_run_on_startup(platform::Registry& registry, bool enabled,
                                const StartupRegistration& set_startup_registration) {
  ROVENDAL_TRY(open_key_for_writing(registry));
  ROVENDAL_TRY(write_switch(registry, kRunOnStartup, enabled));
  // The switch is written before the task changes, so a failed task change still leaves the new
  // value stored.
  return outermost_only(set_startup_registration(enabled));
}

Result<void> set_minimise_on_startup(platform::Registry& registry, bool enabled) {
  ROVENDAL_TRY(open_key_for_writing(registry));
  // Only the registry value changes here; no task call is made.
  return write_switch(registry, kMinimiseOnStartup, enabled);
}

std::string get_installer_version() {
  return std::string(kInstallerVersion);
}

std::string get_installer_version(const TestHooks& hooks) {
  // A set hook replaces the compiled-in version; otherwise the compiled one is returned.
  return hooks.installer_version.value_or(get_installer_version());
}

nlohmann::ordered_json to_json(const InstallerSettings& settings) {
  nlohmann::ordered_json json;
  json["auto_update"] = settings.auto_update;
  json["run_on_startup"] = settings.run_on_startup;
  json["minimise_on_startup"] = settings.minimise_on_startup;
  return json;
}

}  // namespace rovendal::services
