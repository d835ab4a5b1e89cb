/*
 * Reads and writes the installed release's manifest file in the installer state folder. Both
 * directions check it with validate_stored_manifest against the manifest's own version, so a file
 * this code writes is read back under the same rules.
 */
#include "tracker/install/installed_manifest.h"

#include "base/json_writer.h"
#include "files/capped_read.h"
#include "files/file_transaction.h"
#include "files/installer_location.h"
#include "tracker/games/install_root_guard.h"
#include "tracker/install/stored_manifest.h"

namespace rovendal::tracker {

Result<std::optional<ManifestResponse>> read_installed_manifest(platform::Machine& machine,
                                                                const NetworkConfig& config) {
  ROVENDAL_ASSIGN_OR_RETURN(const platform::WinPath state_dir, installer_state_dir(machine));
  const platform::WinPath path = state_dir.join(kInstalledManifestFileName);
  // Any metadata failure, not only a missing file, reads as no installed manifest.
  if (!machine.files().metadata(path, true).ok())
    return std::optional<ManifestResponse>();
  // The read is capped at kStateFileCap, 1 MiB.
  ROVENDAL_ASSIGN_OR_RETURN(const std::string text,
                            read_text_file_capped(machine.files(), path, kStateFileCap));
  ROVENDAL_ASSIGN_OR_RETURN(ManifestResponse manifest, parse_manifest_response(text));
  ROVENDAL_TRY(validate_stored_manifest(config, manifest, manifest.version));
  return std::optional<ManifestResponse>(std::move(manifest));
}

Result<void> write_installed_manifest(platform::Machine& machine, const NetworkConfig& config,
                                      const ManifestResponse& manifest) {
  // Validation comes before any write, so an invalid manifest leaves the existing file untouched.
  ROVENDAL_TRY(validate_stored_manifest(config, manifest, manifest.version));
  ROVENDAL_ASSIGN_OR_RETURN(const platform::WinPath state_dir, installer_state_dir(machine));
  std::vector<FileReplacement> replacements;
  replacements.push_back(
      {state_dir.join(kInstalledManifestFileName),
       FileContent::bytes(serialize_manifest_response(manifest, JsonStyle::pretty))});
  platform::FileSystem& files = machine.files();
  // The transaction gets guard_install_root as its folder check. The lambda captures files by
  // reference, which stays valid because the machine outlives this call.
  return apply_file_transaction(
      machine, std::move(replacements),
      [&files](const platform::WinPath& folder) { return guard_install_root(files, folder); });
}

}  // namespace rovendal::tracker
