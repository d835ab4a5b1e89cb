#pragma once

#include <string>
#include <string_view>

#include "base/http_client.h"
#include "base/result.h"
#include "base/url.h"
#include "releases/command_result.h"
#include "releases/release_platform.h"
#include "releases/release_service_records.h"

namespace rovendal {

// "{service}/tracker/latest-version?platform={platform}&branch=production".
Result<Url> branch_list_url(std::string_view release_service_url, ReleasePlatform platform);

// The branch list, read as the service sent it (nothing in it is judged). Every failure is a
// CommandError: "platform_release_unavailable" for a 404 or 422, otherwise
// "release_service_unavailable".
CommandResult<VersionV2Response> fetch_branch_list(const HttpClient& client,
                                                   std::string_view release_service_url,
                                                   ReleasePlatform platform);

// The CommandError for a failed branch list request.
CommandError release_service_error(ReleasePlatform platform, const Error& error);

// The latest release of `branch`, checked by validate_latest_release. A branch that breaks its
// rule fails with "Invalid release branch" before any request is sent. Failures are plain
// errors (a 404 included).
Result<LatestRelease> fetch_latest_release(const HttpClient& client,
                                           std::string_view release_service_url,
                                           std::string_view branch, ReleasePlatform platform);

// The service must answer for the branch that was asked for, with a valid version; a build id of
// white space only becomes absent, any other is trimmed and must be valid.
Result<LatestRelease> validate_latest_release(LatestRelease release,
                                              std::string_view requested_branch);

}  // namespace rovendal
