#pragma once

#include "base/http_client.h"
#include "base/network_config.h"
#include "base/result.h"
#include "platform/registry.h"
#include "releases/release_service_records.h"
#include "tracker/install/installed_release.h"

namespace rovendal::update {

// What the background update does about the installed release.
struct BackgroundTarget {
  enum class Action {
    stay,            // nothing newer (or the branch is gone, or the user rolled back from it)
    announce_major,  // a new major version: only a toast, nothing is downloaded
    install,         // `latest` replaces the installed release
  };
  Action action = Action::stay;
  LatestRelease latest;
};

// Asks the release service for the newest release of the installed branch and decides: the
// branch must be listed as available with a latest version (the inactive list is not consulted),
// the latest release must be newer by `is_update_available` and not suppressed, and a new major
// version is only announced. Fails with the branch list's message, the latest release's error or
// a version that does not parse.
Result<BackgroundTarget> choose_background_target(platform::Registry& registry,
                                                  const HttpClient& client,
                                                  const NetworkConfig& config,
                                                  const tracker::InstalledMetadata& installed);

}  // namespace rovendal::update
