#pragma once

#include <string_view>

#include "base/network_config.h"
#include "base/result.h"
#include "releases/manifest_records.h"

namespace rovendal::tracker {

// Checks a manifest that this program stored itself once its files were in place (the installed
// manifest, a rollback snapshot's) by every rule of a release manifest except where its files were
// downloaded from: that address names the file store of the Manager that installed the release (an
// older Manager, a store that has since moved), and nothing is ever downloaded from a stored
// manifest. Everything that decides where files go or what they hold is checked as on download.
Result<void> validate_stored_manifest(const NetworkConfig& config, const ManifestResponse& manifest,
                                      std::string_view requested_version);

}  // namespace rovendal::tracker
