/*
 * Checks a completed ManifestResponse before it is offered or installed. validate_release_manifest
 * runs the release-level checks first, then hands each file to validate_file, which gets the
 * file's destination folder from validate_file_location and records its size and destination in
 * one FileTally shared by the whole release, so limits and duplicates are judged across all files.
 * The first failing check ends validation with its message. A last pass requires a plugin library
 * at a fixed location.
 */
#include "releases/manifest_validation.h"

#include <cstdint>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/name_case.h"
#include "releases/install_location_rules.h"
#include "releases/release_addresses.h"
#include "releases/release_identifiers.h"

namespace rovendal {

namespace {

// Compared after ASCII lower-casing, so "Rovendal.DLL" also counts as the plugin library.
constexpr std::string_view kPluginLibrary = "rovendal.dll";
constexpr std::size_t kMostFeatures = 16;
constexpr std::size_t kMostFiles = 100;
// 1 GiB per file and 2 GiB for the whole release; 100 files of 1 GiB each stay far inside 64 bits.
constexpr std::uint64_t kLargestFile = 1'073'741'824;
constexpr std::uint64_t kLargestRelease = 2'147'483'648;

// Returns a bool rather than an Error so the caller chooses the message.
bool is_manifest_branch(std::string_view branch) {
  if (branch.empty() || branch.size() > 64)
    return false;
  for (char c : branch) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok)
      return false;
  }
  return true;
}

// Lower-case letters only: "Gps_1" is refused for its capital letter.
bool is_feature_id(std::string_view id) {
  if (id.empty() || id.size() > 32)
    return false;
  for (char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  }
  return true;
}

// Exactly 64 hex digits, the length of a SHA-256 digest written out; either letter case passes.
bool is_checksum(std::string_view checksum) {
  if (checksum.size() != 64)
    return false;
  for (char c : checksum) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex)
      return false;
  }
  return true;
}

bool is_plugin_library(std::string_view filename) {
  return ascii_lowercase(filename) == kPluginLibrary;
}

// Where a file lands, compared the way the file system compares names: the folder its location
// resolves to (the game's plugin folder for both game-relative forms) and its name, letter case
// folded as Windows folds it. Two spellings of one place ("bin" and "bin\", "BIN" and "bin",
// "%game_install_location%" and its "\bin\win_x64" form) give one key, so no file of a release
// can silently overwrite another.
std::string destination_key(std::string_view folder, const ManifestFile& file) {
  return platform::name_case_key(folder) + '\\' + platform::name_case_key(file.filename);
}

// total is the running byte sum checked against kLargestRelease; destinations holds one
// destination_key per accepted file.
struct FileTally {
  std::uint64_t total = 0;
  std::unordered_set<std::string> destinations;
};

// The folder the file goes to: its resolved fixed folder, or the placeholder for a game's plugin
// folder.
Result<std::string> validate_file_location(const ManifestFile& file) {
  // The plugin library is checked first so its own message wins: any location for it that does not
  // resolve as a fixed location fails, game-relative ones included.
  if (is_plugin_library(file.filename) &&
      !resolve_fixed_install_location(file.install_location).ok()) {
    return Error(fmt::format(
        "Rovendal.dll must use a fixed location under C:\\Rovendal (normally C:\\Rovendal\\bin), "
        "not {}; Rovendal Manager registers the DLL with the game",
        quoted_install_location(file.install_location)));
  }
  // Both accepted game-relative spellings become the same placeholder, so they share one
  // destination key.
  if (is_game_relative_location(file.install_location))
    return std::string(kGamePlaceholder);
  // Any other text that contains the placeholder, in any letter case, is refused rather than
  // resolved as a literal folder.
  if (ascii_lowercase(file.install_location).find(kGamePlaceholder) != std::string::npos) {
    return invalid_install_location_error(file,
                                          Error("Unsupported game-relative install location"));
  }
  Result<std::string> resolved = resolve_fixed_install_location(file.install_location);
  if (!resolved.ok())
    return invalid_install_location_error(file, resolved.error());
  return resolved;
}

// Name and location come first because the resolved folder is needed for the destination key. The
// destination is recorded only after the checksum, size and total have passed.
Result<void> validate_file(const ManifestFile& file, FileTally& tally) {
  ROVENDAL_TRY(validate_manifest_filename(file.filename));
  ROVENDAL_ASSIGN_OR_RETURN(const std::string folder, validate_file_location(file));
  if (!is_checksum(file.checksum)) {
    return Error(fmt::format("Invalid SHA-256 checksum for {}", file.filename));
  }
  // Zero-byte files are refused as well as files over 1 GiB.
  if (file.size < 1 || file.size > kLargestFile) {
    return Error(fmt::format("Invalid file size for {}", file.filename));
  }
  tally.total += file.size;  // at most 100 files of at most 1 GiB: no overflow
  if (tally.total > kLargestRelease) {
    return Error("Release is larger than the Rovendal Manager safety limit");
  }
  // insert reports false when the key is already present, so "bin\a.txt" and "BIN\A.TXT" in one
  // release fail here.
  if (!tally.destinations.insert(destination_key(folder, file)).second) {
    return Error("Manifest contains a duplicate destination");
  }
  return success();
}

}  // namespace

Error invalid_install_location_error(const ManifestFile& file, const Error& reason) {
  return Error(fmt::format("Invalid install location {} for {}: {}",
                           quoted_install_location(file.install_location), file.filename,
                           reason.text()));
}

// The count is checked before any id. The first invalid or repeated id then ends the check.
Result<void> validate_tracker_features(const std::vector<std::string>& features) {
  if (features.size() > kMostFeatures)
    return Error("Manifest declares too many tracker features");
  std::unordered_set<std::string> seen;
  for (const std::string& id : features) {
    if (!is_feature_id(id))
      return Error("Manifest declares an invalid tracker feature name");
    if (!seen.insert(id).second)
      return Error("Manifest declares a tracker feature more than once");
  }
  return success();
}

Result<void> validate_release_manifest(std::string_view file_store_url,
                                       const ManifestResponse& manifest,
                                       std::string_view requested_version) {
  // The requested version is trimmed by validation, but the stated one is only validated and then
  // compared as given. A request for " 1.2.0" matches a stated "1.2.0", but a stated " 1.2.0"
  // never matches.
  ROVENDAL_ASSIGN_OR_RETURN(std::string requested, validate_release_version(requested_version));
  ROVENDAL_TRY(validate_release_version(manifest.version));
  if (manifest.version != requested) {
    return Error(fmt::format("Manifest version {} does not match requested version {}",
                             manifest.version, requested));
  }
  if (!is_manifest_branch(manifest.branch)) {
    return Error("Manifest contains an invalid release branch");
  }
  // Any dependency at all refuses the release.
  if (!manifest.dependencies.empty()) {
    return Error("This release requires dependencies that Rovendal Manager cannot safely install");
  }
  const WindowsPlatform& windows = manifest.platforms.windows;
  // The download URL must name exactly the folder built from the requested version and the
  // manifest's build id.
  ROVENDAL_TRY(
      validate_download_url(file_store_url, requested, manifest.build_id, windows.download_url));
  ROVENDAL_TRY(validate_tracker_features(windows.features));
  // Zero files, or more than 100, fail before any file is checked.
  if (windows.files.empty() || windows.files.size() > kMostFiles) {
    return Error("Manifest contains an invalid number of files");
  }
  FileTally tally;
  for (const ManifestFile& file : windows.files)
    ROVENDAL_TRY(validate_file(file, tally));
  // Runs only after every file has passed. A release that holds only other files fails here.
  bool has_fixed_plugin = false;
  for (const ManifestFile& file : windows.files) {
    has_fixed_plugin = has_fixed_plugin || (is_plugin_library(file.filename) &&
                                            !is_game_relative_location(file.install_location));
  }
  if (!has_fixed_plugin)
    return Error("Manifest does not contain a fixed Rovendal.dll payload");
  return success();
}

}  // namespace rovendal
