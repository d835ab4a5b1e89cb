#pragma once

#include "base/http_client.h"
#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "releases/manifest_records.h"
#include "tracker/install/installed_release.h"

namespace rovendal::tracker {

// The manifest of the installed release: the stored one when it names exactly that release, else
// the one the file store publishes for it (which must be of the installed branch).
Result<ManifestResponse> resolve_installed_release(platform::Machine& machine,
                                                   const HttpClient& client,
                                                   const NetworkConfig& config,
                                                   const InstalledMetadata& installed);

}  // namespace rovendal::tracker
