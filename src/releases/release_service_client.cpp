/*
 * Builds requests to the release service's latest-version endpoint and reads its answers into
 * records. fetch_branch_list builds its address with branch_list_url and streams the body into a
 * string through get_with_retry. It maps failures to CommandError codes, choosing
 * release_service_error or the unavailable lambda by whether response headers had arrived, then
 * only parses the body. fetch_latest_release checks the branch, builds its own address and reads a
 * body capped at one mebibyte. It parses that body and hands it to validate_latest_release, and
 * its failures stay plain errors.
 */
#include "releases/release_service_client.h"

#include <fmt/format.h>

#include "base/http_get.h"
#include "base/white_space.h"
#include "releases/release_identifiers.h"

namespace rovendal {

namespace {

constexpr std::string_view kLatestVersionPath = "tracker/latest-version";

}  // namespace

Result<Url> branch_list_url(std::string_view release_service_url, ReleasePlatform platform) {
  ROVENDAL_ASSIGN_OR_RETURN(Url base, Url::parse(std::string(release_service_url) + "/"));
  ROVENDAL_ASSIGN_OR_RETURN(Url url, Url::parse(kLatestVersionPath, base));
  url.set_query_pairs(
      {{"platform", std::string(platform_query_value(platform))}, {"branch", "production"}});
  return url;
}

CommandError release_service_error(ReleasePlatform platform, const Error& error) {
  // Only these two kinds count as the service having no release for the platform; any other
  // failure, such as a refused connection, is reported as the service being unavailable.
  if (error.has_kind(ErrorKind::http_not_found) || error.has_kind(ErrorKind::http_unprocessable)) {
    return {std::string(command_error_code::platform_release_unavailable),
            fmt::format("The Rovendal release service has no compatible {} release ({})",
                        platform_display_name(platform), error.text())};
  }
  return {std::string(command_error_code::release_service_unavailable), error.text()};
}

CommandResult<VersionV2Response> fetch_branch_list(const HttpClient& client,
                                                   std::string_view release_service_url,
                                                   ReleasePlatform platform) {
  // Failures outside the request itself (a bad address, a body failure or an unreadable body) all
  // take this code and keep the error's own text.
  const auto unavailable = [](const Error& error) {
    return CommandError{std::string(command_error_code::release_service_unavailable), error.text()};
  };
  Result<Url> url = branch_list_url(release_service_url, platform);
  if (!url.ok())
    return unavailable(url.error());
  std::string body;
  bool answered = false;
  // Each chunk is appended as it arrives; the head callback only records that response headers
  // were received.
  Result<HttpHead> head = get_with_retry(
      client, url->serialize(), kOneMebibyte,
      [&body](ByteBuffer& chunk) -> Result<void> {
        body.append(chunk.view());
        return success();
      },
      [&answered](const HttpHead&) -> Result<void> {
        answered = true;
        return success();
      });
  if (!head.ok()) {
    // Once the service answered, only the size or the transfer of the body can have failed.
    if (answered)
      return unavailable(head.error());
    return release_service_error(platform, head.error());
  }
  // The body is parsed but nothing in it is checked.
  Result<VersionV2Response> response = parse_version_response(body);
  if (!response.ok())
    return unavailable(response.error());
  return std::move(response).value();
}

Result<LatestRelease> validate_latest_release(LatestRelease release,
                                              std::string_view requested_branch) {
  // The comparison is exact: an answer for "Production" fails a request for "production".
  if (release.branch != requested_branch) {
    return Error(fmt::format("The release service returned branch {} instead of {}", release.branch,
                             requested_branch));
  }
  ROVENDAL_TRY(validate_release_version(release.version));
  if (release.build_id) {
    // A build id of " abc " reaches validate_build_id as "abc", and the id that call returns
    // replaces the stored one.
    const std::string_view trimmed = trim_unicode_white_space(*release.build_id);
    if (trimmed.empty()) {
      release.build_id.reset();
    } else {
      ROVENDAL_ASSIGN_OR_RETURN(release.build_id, validate_build_id(trimmed));
    }
  }
  return release;
}

Result<LatestRelease> fetch_latest_release(const HttpClient& client,
                                           std::string_view release_service_url,
                                           std::string_view branch, ReleasePlatform platform) {
  ROVENDAL_TRY(validate_release_branch(branch));
  // Unlike branch_list_url, this joins by formatting, so a service address that ends in "/" gives
  // "//tracker/latest-version". The query also lists branch before platform.
  ROVENDAL_ASSIGN_OR_RETURN(
      Url url, Url::parse(fmt::format("{}/{}", release_service_url, kLatestVersionPath)));
  url.set_query_pairs(
      {{"branch", std::string(branch)}, {"platform", std::string(platform_query_value(platform))}});
  // This is a single capped read, with no retry as in fetch_branch_list.
  ROVENDAL_ASSIGN_OR_RETURN(std::string body,
                            get_body_limited(client, url.serialize(), kOneMebibyte));
  ROVENDAL_ASSIGN_OR_RETURN(LatestRelease release, parse_latest_release(body));
  return validate_latest_release(std::move(release), branch);
}

}  // namespace rovendal
