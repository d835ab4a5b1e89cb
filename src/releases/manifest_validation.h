#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/result.h"
#include "releases/manifest_records.h"

namespace rovendal {

// The one gate for every manifest that is offered, installed, stored or read back. Checks, in
// order, and returns the first failure with one message: the requested and stated versions,
// the branch, dependencies, the download URL (against `file_store_url`), the features, the
// number of files, each file (name, location, checksum, size, running total, destination) and
// the fixed plugin library. Changes nothing.
Result<void> validate_release_manifest(std::string_view file_store_url,
                                       const ManifestResponse& manifest,
                                       std::string_view requested_version);

// At most 16 ids, each 1 to 32 of a-z, 0-9 and "_", none twice.
Result<void> validate_tracker_features(const std::vector<std::string>& features);

// "Invalid install location {quoted location} for {file name}: {reason's outermost message}".
Error invalid_install_location_error(const ManifestFile& file, const Error& reason);

}  // namespace rovendal
