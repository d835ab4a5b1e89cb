/*
 * Finds the manifest of the installed release, preferring the stored copy over resolving it from
 * the network.
 */
#include "tracker/install/installed_release_source.h"

#include "releases/release_resolution.h"
#include "tracker/install/installed_manifest.h"

namespace rovendal::tracker {

Result<ManifestResponse> resolve_installed_release(platform::Machine& machine,
                                                   const HttpClient& client,
                                                   const NetworkConfig& config,
                                                   const InstalledMetadata& installed) {
  auto stored = read_installed_manifest(machine, config);
  // The stored copy is used only when its version, branch and build id all equal the installed
  // ones. A failed read falls through to the network instead of failing.
  if (stored.ok() && *stored &&
      same_release(installed, (*stored)->version, (*stored)->branch, (*stored)->build_id))
    return std::move(**stored);
  ROVENDAL_ASSIGN_OR_RETURN(
      ManifestResponse resolved,
      resolve_release(client, config, installed.version, installed.branch, installed.build_id));
  // Only the branch is compared after resolving; a different branch is an error.
  if (resolved.branch != installed.branch)
    return Error("Previous release manifest branch does not match the installed branch");
  return resolved;
}

}  // namespace rovendal::tracker
