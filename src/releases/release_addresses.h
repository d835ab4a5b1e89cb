#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/url.h"
#include "releases/manifest_records.h"

namespace rovendal {

// A release lives in one folder of the file store, named by its build id, or by its trimmed
// version when it has none: "{store}/{folder}/manifest.json" and its files under
// "{store}/{folder}/windows/". The version and build id are validated first (also when the build
// id names the folder), so no address is made from text that breaks their rules.

Result<Url> manifest_url(std::string_view file_store_url, std::string_view version,
                         const std::optional<std::string>& build_id);

// The trusted download location of the release, when `download_url` names exactly it (compared
// in the URL Standard's serialised form, so an upper-case host or an explicit default port
// pass). Fails with the identifier rules' texts, "Invalid download base URL", the URL parser's
// text or "Manifest download URL is not the trusted Rovendal release location".
Result<Url> validate_download_url(std::string_view file_store_url, std::string_view version,
                                  const std::optional<std::string>& build_id,
                                  std::string_view download_url);

// The address of one file: the trusted download location plus the file name as exactly one
// path segment. Every byte that could end or escape the segment ("/", "\", "?", "#", "%" and so
// on) is percent-encoded, so a name such as "%2e%2e" or "a#b" still names that one file.
Result<Url> file_download_url(std::string_view file_store_url, const ManifestResponse& manifest,
                              const ManifestFile& file);

}  // namespace rovendal
