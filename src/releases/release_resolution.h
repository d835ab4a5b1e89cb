#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/http_client.h"
#include "base/network_config.h"
#include "base/result.h"
#include "base/url.h"
#include "releases/manifest_records.h"
#include "releases/published_install_locations.h"
#include "releases/published_manifest.h"

namespace rovendal {

// The address of the published install locations on the release store.
Result<Url> install_locations_url(std::string_view release_store_url);

// Fetches a release's manifest from the file store, reads it, fills in missing install locations
// from the release store, completes and validates it. Refusals of the release itself are errors
// of kind ErrorKind::invalid_release_manifest or ErrorKind::platform_release_unavailable (no
// Windows build); transfer failures keep their own kind. Nothing is cached.
Result<ManifestResponse> resolve_release(const HttpClient& client, const NetworkConfig& config,
                                         std::string_view version, std::string_view branch,
                                         const std::optional<std::string>& build_id);

// The published records completed into our own: the requested build id (a published one must
// agree with it), the published version and branch or else the requested ones, and each file's
// install location from `map` when the file has none. Fails with "Manifest build ID {} does not
// match requested build ID {}" or the lookup's message.
Result<ManifestResponse> complete_manifest(PublishedManifest published, std::string_view version,
                                           std::string_view branch,
                                           const std::optional<std::string>& build_id,
                                           const std::optional<InstallLocationMap>& map);

// validate_release_manifest, its failure wrapped as an invalid release manifest of `version`.
Result<void> validate_resolved_manifest(std::string_view file_store_url,
                                        const ManifestResponse& manifest, std::string_view version);

}  // namespace rovendal
