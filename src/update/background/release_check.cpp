/*
 * Decides what the background update does with the installed release by asking the release service
 * twice: first for the branch list, then, only when the installed branch is listed as available
 * with a latest version, for that branch's latest release. That release is compared with the
 * installed one, checked against the user's suppression and sorted into stay, announce_major or
 * install.
 */
#include "update/background/release_check.h"

#include <algorithm>

#include "releases/release_service_client.h"
#include "update/background/suppression.h"
#include "update/background/version_rules.h"

namespace rovendal::update {

namespace {

// The installed branch is offered only while it is available and has a release.
bool branch_has_release(const VersionV2Response& branches, std::string_view code) {
  // Only the available list is searched; a branch found there without a latest_version counts as
  // absent.
  const std::vector<BranchInfo>& available = branches.branches.available;
  const auto found = std::find_if(available.begin(), available.end(),
                                  [code](const BranchInfo& branch) { return branch.code == code; });
  return found != available.end() && found->latest_version.has_value();
}

}  // namespace

Result<BackgroundTarget> choose_background_target(platform::Registry& registry,
                                                  const HttpClient& client,
                                                  const NetworkConfig& config,
                                                  const tracker::InstalledMetadata& installed) {
  CommandResult<VersionV2Response> branches =
      fetch_branch_list(client, config.release_service_url, ReleasePlatform::windows);
  // Only the branch list's message text is carried into the new Error.
  if (!branches.ok())
    return Error(branches.error().message);
  BackgroundTarget target;
  // An unlisted branch answers the default target: action stay, with `latest` left
  // default-constructed.
  if (!branch_has_release(branches.value(), installed.branch))
    return target;
  ROVENDAL_ASSIGN_OR_RETURN(
      target.latest, fetch_latest_release(client, config.release_service_url, installed.branch,
                                          ReleasePlatform::windows));
  ROVENDAL_ASSIGN_OR_RETURN(const bool newer, is_update_available(installed, target.latest.version,
                                                                  target.latest.build_id));
  // A release that is not newer, or is suppressed, also leaves the action at stay, though `latest`
  // is filled in.
  if (!newer || is_update_suppressed(registry, target.latest.version, installed.branch,
                                     target.latest.build_id))
    return target;
  // With installed 1.9.0, latest 2.0.0 gives announce_major and latest 1.10.0 gives install.
  target.action = is_major_update(installed.version, target.latest.version)
                      ? BackgroundTarget::Action::announce_major
                      : BackgroundTarget::Action::install;
  return target;
}

}  // namespace rovendal::update
