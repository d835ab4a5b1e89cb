/*
 * Turns a release's version and build id into a complete, validated ManifestResponse.
 * resolve_release fetches the published manifest.json and reads its shape. Only when some file
 * lacks a location does it fetch the published install locations. It fills the gaps with
 * complete_manifest and runs validate_release_manifest over the result. Manifest problems are
 * rewrapped as invalid_release_manifest_error and a missing Windows section as
 * platform_release_unavailable_error, so release_error_code can tell them apart; other failures
 * pass through with their own kind.
 */
#include "releases/release_resolution.h"

#include <fmt/format.h>

#include "base/http_get.h"
#include "base/json_reader.h"
#include "releases/manifest_validation.h"
#include "releases/release_addresses.h"
#include "releases/release_errors.h"

namespace rovendal {

namespace {

constexpr std::string_view kInstallLocationsPath = "/public/installer/install-locations.json";

// Only an object with "platforms" is judged here. A document without that member returns false and
// is left to read_published_manifest to reject.
bool lacks_windows_section(const nlohmann::json& document) {
  if (!document.is_object() || !document.contains("platforms"))
    return false;
  const nlohmann::json& platforms = document["platforms"];
  return !platforms.is_object() || !platforms.contains("windows");
}

// One file without a location is enough to require the extra download; otherwise no request is
// made.
bool needs_published_locations(const PublishedManifest& published) {
  for (const PublishedManifestFile& file : published.platforms.windows.files) {
    if (!file.install_location)
      return true;
  }
  return false;
}

// Fetches the install locations once. The answer must come from exactly the trusted address:
// the final address after redirects is compared in serialised form before the body is read.
Result<InstallLocationMap> fetch_install_locations(const HttpClient& client,
                                                   const NetworkConfig& config) {
  ROVENDAL_ASSIGN_OR_RETURN(Url trusted, install_locations_url(config.release_store_url));
  const std::string trusted_text = trusted.serialize();
  // Records whether response headers arrived, which decides below how a failure is reported.
  bool answered = false;
  std::string body;
  Result<HttpHead> head = get_with_retry(
      client, trusted_text, kOneMebibyte,
      [&body](ByteBuffer& chunk) -> Result<void> {
        // Chunks are appended in arrival order; the body is parsed only after the whole download
        // has succeeded.
        body.append(chunk.view());
        return success();
      },
      [&](const HttpHead& head) -> Result<void> {
        answered = true;
        Result<Url> final_url = Url::parse(head.final_url);
        // A final address that no longer parses is refused like any other redirect away from the
        // trusted one.
        if (!final_url.ok() || final_url->serialize() != trusted_text) {
          return Error("Install locations redirected away from their trusted location");
        }
        return success();
      });
  if (!head.ok()) {
    // Once headers arrived, the error, such as the redirect refusal, is returned as it is. Before
    // that, it is wrapped as a download failure with the cause attached.
    if (answered)
      return std::move(head).error();
    return Error("Could not download the Rovendal install locations").caused_by(head.error());
  }
  ROVENDAL_ASSIGN_OR_RETURN(nlohmann::json value, parse_json_value(body));
  return parse_install_locations(value);
}

}  // namespace

Result<Url> install_locations_url(std::string_view release_store_url) {
  // The fixed path is appended to the store URL text before parsing.
  return Url::parse(std::string(release_store_url) + std::string(kInstallLocationsPath));
}

Result<ManifestResponse> complete_manifest(PublishedManifest published, std::string_view version,
                                           std::string_view branch,
                                           const std::optional<std::string>& build_id,
                                           const std::optional<InstallLocationMap>& map) {
  // Compared only when both sides carry a build id; a manifest that omits one takes the requested
  // one.
  if (build_id && published.build_id && *build_id != *published.build_id) {
    return Error(fmt::format("Manifest build ID {} does not match requested build ID {}",
                             *published.build_id, *build_id));
  }
  ManifestResponse manifest;
  PublishedWindowsPlatform& windows = published.platforms.windows;
  for (PublishedManifestFile& file : windows.files) {
    // The published file's strings are moved out, which is why published is taken by value.
    ManifestFile completed{std::move(file.filename), std::move(file.checksum), file.size, {}};
    if (file.install_location) {
      completed.install_location = std::move(*file.install_location);
    } else {
      // A name with no published location fails the whole completion with
      // published_install_location's message.
      ROVENDAL_ASSIGN_OR_RETURN(completed.install_location,
                                published_install_location(completed.filename, map));
    }
    manifest.platforms.windows.files.push_back(std::move(completed));
  }
  // Published version and branch take precedence over the request. validate_release_manifest then
  // rejects a version that differs from the requested one.
  manifest.version = published.version ? std::move(*published.version) : std::string(version);
  manifest.branch = published.branch ? std::move(*published.branch) : std::string(branch);
  // Always the requested build id, since a conflicting published one was refused above.
  manifest.build_id = build_id;
  manifest.changelog = std::move(published.changelog);
  manifest.dependencies = std::move(published.dependencies);
  manifest.platforms.windows.download_url = std::move(windows.download_url);
  manifest.platforms.windows.features = std::move(windows.features);
  return manifest;
}

Result<void> validate_resolved_manifest(std::string_view file_store_url,
                                        const ManifestResponse& manifest,
                                        std::string_view version) {
  Result<void> valid = validate_release_manifest(file_store_url, manifest, version);
  if (!valid.ok())
    return invalid_release_manifest_error(version, valid.error().text());
  return success();
}

Result<ManifestResponse> resolve_release(const HttpClient& client, const NetworkConfig& config,
                                         std::string_view version, std::string_view branch,
                                         const std::optional<std::string>& build_id) {
  Result<Url> address = manifest_url(config.file_store_url, version, build_id);
  if (!address.ok())
    return invalid_release_manifest_error(version, address.error().text());

  // The manifest is read with a one-mebibyte limit.
  Result<nlohmann::json> document = get_json_limited(client, address->serialize(), kOneMebibyte);
  if (!document.ok()) {
    // Only invalid_data errors become manifest errors. Others, such as network failures, keep
    // their kind and reach the page as "manifest_download_failed" through release_error_code.
    if (document.error().kind() == ErrorKind::invalid_data) {
      return invalid_release_manifest_error(version, document.error().text());
    }
    return std::move(document).error();
  }
  // Checked before the shape is read, so a manifest without Windows reports the platform as
  // unavailable rather than the manifest as invalid.
  if (lacks_windows_section(*document)) {
    return platform_release_unavailable_error(version, ReleasePlatform::windows,
                                              "the release manifest has no windows artifacts");
  }
  Result<PublishedManifest> published = read_published_manifest(*document);
  if (!published.ok())
    return invalid_release_manifest_error(version, published.error().text());

  std::optional<InstallLocationMap> locations;
  if (needs_published_locations(*published)) {
    // A failure to get the locations is returned without the invalid-manifest wrapping.
    ROVENDAL_ASSIGN_OR_RETURN(locations, fetch_install_locations(client, config));
  }
  Result<ManifestResponse> completed =
      complete_manifest(std::move(published).value(), version, branch, build_id, locations);
  if (!completed.ok())
    return invalid_release_manifest_error(version, completed.error().text());
  // validate_resolved_manifest already returns the wrapped error, so it is passed on directly.
  ROVENDAL_TRY(validate_resolved_manifest(config.file_store_url, *completed, version));
  return completed;
}

}  // namespace rovendal
