/*
 * Tells whether a release is the one the user rolled back from by reading three text values from
 * the installer settings key in the current user's hive.
 */
#include "update/background/suppression.h"

#include "files/entry_checks.h"
#include "services/installer_settings.h"

namespace rovendal::update {

namespace {

std::optional<std::string> read_setting_text(platform::Registry& registry, std::string_view name) {
  return read_registry_text(registry, platform::Hive::current_user, services::kInstallerSettingsKey,
                            name);
}

}  // namespace

bool is_update_suppressed(platform::Registry& registry, std::string_view version,
                          std::string_view branch, const std::optional<std::string>& build_id) {
  const std::optional<std::string> suppressed_version =
      read_setting_text(registry, "SuppressedVersion");
  const std::optional<std::string> suppressed_branch =
      read_setting_text(registry, "SuppressedBranch");
  // Both the version and the branch must be present; a missing one means no suppression.
  if (!suppressed_version || !suppressed_branch)
    return false;
  if (*suppressed_version != version || *suppressed_branch != branch)
    return false;
  // Compares the optionals: an absent SuppressedBuildId equals only an absent build_id, and with
  // both present the strings must match.
  return read_setting_text(registry, "SuppressedBuildId") == build_id;
}

}  // namespace rovendal::update
