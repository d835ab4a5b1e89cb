/*
 * Builds and checks the file-store addresses of a release. release_folder validates the
 * identifiers and prepares the store's base URL. manifest_url appends the folder and
 * "manifest.json". validate_download_url builds the folder's "windows/" address and accepts a
 * given URL only when both serialise identically. file_download_url then appends one file name to
 * that accepted address.
 */
#include "releases/release_addresses.h"

#include "releases/install_location_rules.h"
#include "releases/release_identifiers.h"

namespace rovendal {

namespace {

// base is the parsed store URL with query and fragment cleared; folder is the build id when one
// was given, else the trimmed version.
struct ReleaseFolder {
  Url base;
  std::string folder;
};

// Steps shared by both addresses: the identifiers, then the store's base with room for a path.
Result<ReleaseFolder> release_folder(std::string_view file_store_url, std::string_view version,
                                     const std::optional<std::string>& build_id,
                                     std::string_view base_error) {
  ROVENDAL_ASSIGN_OR_RETURN(std::string trimmed, validate_release_version(version));
  if (build_id)
    ROVENDAL_TRY(validate_build_id(*build_id));
  // A "/" is appended before parsing. A result without path segments is refused with the caller's
  // message.
  ROVENDAL_ASSIGN_OR_RETURN(Url base, Url::parse(std::string(file_store_url) + "/"));
  if (!base.has_path_segments())
    return Error(std::string(base_error));
  // Query and fragment are dropped so they cannot trail the segments pushed after them.
  base.clear_query();
  base.clear_fragment();
  // The build id names the folder when present, although the version has been validated too.
  return ReleaseFolder{std::move(base), build_id ? *build_id : std::move(trimmed)};
}

}  // namespace

Result<Url> manifest_url(std::string_view file_store_url, std::string_view version,
                         const std::optional<std::string>& build_id) {
  ROVENDAL_ASSIGN_OR_RETURN(ReleaseFolder release, release_folder(file_store_url, version, build_id,
                                                                  "Invalid manifest base URL"));
  ROVENDAL_TRY(release.base.push_path_segment(release.folder));
  ROVENDAL_TRY(release.base.push_path_segment("manifest.json"));
  return std::move(release.base);
}

Result<Url> validate_download_url(std::string_view file_store_url, std::string_view version,
                                  const std::optional<std::string>& build_id,
                                  std::string_view download_url) {
  ROVENDAL_ASSIGN_OR_RETURN(ReleaseFolder release, release_folder(file_store_url, version, build_id,
                                                                  "Invalid download base URL"));
  Url trusted = std::move(release.base);
  ROVENDAL_TRY(trusted.push_path_segment(release.folder));
  ROVENDAL_TRY(trusted.push_path_segment("windows"));
  // The empty segment leaves a trailing "/", so the trusted address ends in "windows/" and a
  // download URL lacking the final slash does not match.
  ROVENDAL_TRY(trusted.push_path_segment(""));
  ROVENDAL_ASSIGN_OR_RETURN(Url given, Url::parse(download_url));
  // The given URL keeps any query or fragment it had, so "…/windows/?x" fails here.
  if (given.serialize() != trusted.serialize()) {
    return Error("Manifest download URL is not the trusted Rovendal release location");
  }
  return trusted;
}

Result<Url> file_download_url(std::string_view file_store_url, const ManifestResponse& manifest,
                              const ManifestFile& file) {
  // The name is checked before any address is built from it.
  ROVENDAL_TRY(validate_manifest_filename(file.filename));
  ROVENDAL_ASSIGN_OR_RETURN(
      Url address, validate_download_url(file_store_url, manifest.version, manifest.build_id,
                                         manifest.platforms.windows.download_url));
  ROVENDAL_TRY(address.push_path_segment(file.filename));
  return address;
}

}  // namespace rovendal
