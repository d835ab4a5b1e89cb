/*
 * Validates a stored manifest by substituting the download location today's file store would give,
 * then running the full release-manifest validation.
 */
#include "tracker/install/stored_manifest.h"

#include "base/url.h"
#include "releases/manifest_validation.h"
#include "releases/release_addresses.h"

namespace rovendal::tracker {

Result<void> validate_stored_manifest(const NetworkConfig& config, const ManifestResponse& manifest,
                                      std::string_view requested_version) {
  // The release's download location on today's file store stands in for the recorded one.
  auto manifest_address = manifest_url(config.file_store_url, requested_version, manifest.build_id);
  // If either address cannot be built, the manifest is validated unchanged, with its recorded
  // download URL.
  if (!manifest_address.ok())
    return validate_release_manifest(config.file_store_url, manifest, requested_version);
  auto download_location = Url::parse("windows/", *manifest_address);
  if (!download_location.ok())
    return validate_release_manifest(config.file_store_url, manifest, requested_version);
  // Only a copy is changed, so the caller's manifest keeps its recorded address.
  ManifestResponse checked = manifest;
  checked.platforms.windows.download_url = download_location->serialize();
  return validate_release_manifest(config.file_store_url, checked, requested_version);
}

}  // namespace rovendal::tracker
