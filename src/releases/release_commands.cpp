/*
 * Runs the two release commands. Each builds an HttpClient from the configuration and calls the
 * release service. fetch_manifest also resolves and validates the release, and turns failures into
 * a CommandError through release_error_code. reply_text renders either outcome as the compact text
 * the page receives.
 */
#include "releases/release_commands.h"

#include "base/json_writer.h"
#include "releases/release_resolution.h"
#include "releases/release_service_client.h"

namespace rovendal {

CommandError release_error_code(const Error& error) {
  // The default for any error of neither kind, so network and parse failures map to
  // "manifest_download_failed".
  std::string_view code = command_error_code::manifest_download_failed;
  if (error.has_kind(ErrorKind::invalid_release_manifest)) {
    code = command_error_code::release_manifest_invalid;
  } else if (error.has_kind(ErrorKind::platform_release_unavailable)) {
    code = command_error_code::platform_release_unavailable;
  }
  return {std::string(code), error.text()};
}

CommandResult<nlohmann::ordered_json> fetch_branches(const NetworkConfig& config, Sleeper sleeper) {
  Result<HttpClient> client = HttpClient::build(config, std::move(sleeper));
  if (!client.ok()) {
    // A client that cannot be built is reported as the service being unavailable here.
    // fetch_manifest maps the same failure through release_error_code.
    return CommandError{std::string(command_error_code::release_service_unavailable),
                        client.error().text()};
  }
  CommandResult<VersionV2Response> branches =
      fetch_branch_list(*client, config.release_service_url, ReleasePlatform::windows);
  // fetch_branch_list already yields a CommandError, passed through unchanged.
  if (!branches.ok())
    return branches.error();
  return version_response_to_json(branches.value());
}

CommandResult<nlohmann::ordered_json> fetch_manifest(const NetworkConfig& config,
                                                     std::string_view branch, Sleeper sleeper) {
  Result<HttpClient> client = HttpClient::build(config, std::move(sleeper));
  if (!client.ok())
    return release_error_code(client.error());
  Result<LatestRelease> latest =
      fetch_latest_release(*client, config.release_service_url, branch, ReleasePlatform::windows);
  if (!latest.ok())
    return release_error_code(latest.error());
  Result<ManifestResponse> manifest =
      resolve_release(*client, config, latest->version, branch, latest->build_id);
  if (!manifest.ok())
    return release_error_code(manifest.error());
  return manifest_to_json(*manifest);
}

std::string reply_text(const CommandResult<nlohmann::ordered_json>& reply) {
  if (reply.ok())
    return write_json(reply.value(), JsonStyle::compact);
  return write_command_error(reply.error());
}

}  // namespace rovendal
