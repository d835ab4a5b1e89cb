/*
 * Decides which release is installed from three sources that must agree: the bin folder's
 * presence, the registry's version and branch values, and the stored installed manifest. The
 * manifest supplies the build id and the plugin location. The file also serialises the result to
 * JSON, compares it with a requested release and writes the registry values.
 */
#include "tracker/install/installed_release.h"

#include "files/entry_checks.h"
#include "platform/registry.h"
#include "tracker/install/installed_manifest.h"
#include "tracker/install/plugin_library.h"

namespace rovendal::tracker {

nlohmann::ordered_json to_json(const InstalledMetadata& metadata) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["version"] = metadata.version;
  json["branch"] = metadata.branch;
  // An absent build id is written as JSON null rather than omitted, so the key is always present.
  json["build_id"] = metadata.build_id ? nlohmann::ordered_json(*metadata.build_id) : nullptr;
  return json;
}

bool same_release(const InstalledMetadata& installed, std::string_view version,
                  std::string_view branch, const std::optional<std::string>& build_id) {
  return installed.version == version && installed.branch == branch &&
         installed.build_id == build_id;
}

std::optional<InstalledMetadata> read_installed_metadata(platform::Machine& machine,
                                                         const NetworkConfig& config) {
  platform::FileSystem& files = machine.files();
  // Without the bin folder, registry values alone do not count as installed.
  if (!files.metadata(platform::WinPath(std::string(kTrackerBinFolder)), true).ok())
    return std::nullopt;
  platform::Registry& registry = machine.registry();
  const auto version =
      read_registry_text(registry, platform::Hive::local_machine, kProductKey, "InstalledVersion");
  if (!version)
    return std::nullopt;
  const auto branch =
      read_registry_text(registry, platform::Hive::local_machine, kProductKey, "InstalledBranch");
  if (!branch)
    return std::nullopt;
  auto manifest = read_installed_manifest(machine, config);
  if (!manifest.ok() || !*manifest)
    return InstalledMetadata{*version, *branch, std::nullopt};
  const ManifestResponse& installed = **manifest;
  // A manifest naming a different version or branch than the registry means the two disagree, and
  // nothing is reported.
  if (installed.version != *version || installed.branch != *branch)
    return std::nullopt;
  auto plugin = plugin_dll_path(installed.platforms.windows);
  // A manifest that lists no Rovendal.dll, or whose library is not a regular file on disk, also
  // reads as not installed.
  if (!plugin.ok() || !*plugin || !is_regular_file(files, **plugin))
    return std::nullopt;
  return InstalledMetadata{*version, *branch, installed.build_id};
}

Result<void> write_installed_release(platform::Registry& registry, std::string_view version,
                                     std::string_view branch) {
  using platform::RegistryValue;
  ROVENDAL_TRY(registry.set_value(platform::Hive::local_machine, kProductKey, "InstalledVersion",
                                  RegistryValue::string(version), platform::RegistryView::view64));
  return registry.set_value(platform::Hive::local_machine, kProductKey, "InstalledBranch",
                            RegistryValue::string(branch), platform::RegistryView::view64);
}

}  // namespace rovendal::tracker
