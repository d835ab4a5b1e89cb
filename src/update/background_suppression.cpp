/*
 * Applies the same suppression test, reading the three values itself through the registry's 64-bit
 * view of the current user's installer settings key.
 */
#include "update/background_suppression.h"

#include "services/installer_settings.h"

namespace rovendal::update {

namespace {

std::optional<std::string> read_text(platform::Registry& registry, std::string_view name) {
  auto value = registry.get_value(platform::Hive::current_user, services::kInstallerSettingsKey,
                                  name, platform::RegistryView::view64);
  // A value that cannot be read counts as absent, so registry errors never reach the caller.
  if (!value.ok())
    return std::nullopt;
  auto text = value->as_text();
  // A value that is there but not text also counts as absent.
  if (!text.ok())
    return std::nullopt;
  return std::move(text).value();
}

}  // namespace

bool is_update_suppressed(platform::Registry& registry, std::string_view version,
                          std::string_view branch, const std::optional<std::string>& build_id) {
  const std::optional<std::string> suppressed_version = read_text(registry, "SuppressedVersion");
  const std::optional<std::string> suppressed_branch = read_text(registry, "SuppressedBranch");
  // Both version and branch must be present; without either nothing is suppressed.
  if (!suppressed_version || !suppressed_branch)
    return false;
  if (*suppressed_version != version || *suppressed_branch != branch)
    return false;
  // An absent SuppressedBuildId matches only an absent build_id.
  return read_text(registry, "SuppressedBuildId") == build_id;
}

}  // namespace rovendal::update
