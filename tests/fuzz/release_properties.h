#pragma once

// What a manifest that passed validation promises the installer, checked independently of the
// validator: each file has one download address, the trusted folder plus exactly one segment that
// names the file; each destination lies under the tracker folder (or is a game's plugin folder)
// and no two files land on one destination as the file system compares names.

#include <string>
#include <string_view>
#include <unordered_set>

#include "base/url.h"
#include "files/path_rules.h"
#include "fuzz_check.h"
#include "platform/name_case.h"
#include "platform/win_path.h"
#include "releases/install_location_rules.h"
#include "releases/manifest_records.h"
#include "releases/manifest_validation.h"
#include "releases/release_addresses.h"

namespace rovendal::fuzz {

inline constexpr std::string_view kFileStore = "https://files.example";
// Where a game-relative file goes, standing for any chosen game's plugin folder.
inline constexpr std::string_view kGamePluginFolder = "D:\\Games\\Game\\bin\\win_x64";

inline void check_download_address(const ManifestResponse& manifest, const ManifestFile& file) {
  const Result<Url> trusted = validate_download_url(kFileStore, manifest.version, manifest.build_id,
                                                    manifest.platforms.windows.download_url);
  require(trusted.ok(), "a validated manifest has a trusted download folder", file.filename);
  const Result<Url> address = file_download_url(kFileStore, manifest, file);
  require(address.ok(), "every file of a validated manifest has an address", file.filename);
  const std::string folder = trusted->serialize();
  const std::string text = address->serialize();
  require(text.starts_with(folder) && text.size() > folder.size(),
          "a file address lies in the trusted folder", text);
  const std::string_view segment = std::string_view(text).substr(folder.size());
  require(segment.find_first_of("/\\?#") == std::string_view::npos,
          "a file address adds exactly one segment", text);
  require(percent_decoded(segment) == file.filename, "the segment names the file", text);
  const Result<Url> again = Url::parse(text);
  require(again.ok() && again->serialize() == text &&
              again->path_segments().size() == trusted->path_segments().size(),
          "a file address reads back as the same address", text);
}

inline platform::WinPath destination_of(const ManifestFile& file) {
  if (is_game_relative_location(file.install_location))
    return platform::WinPath(std::string(kGamePluginFolder)).join(file.filename);
  const Result<std::string> folder = resolve_fixed_install_location(file.install_location);
  require(folder.ok(), "a validated fixed location resolves", file.install_location);
  return platform::WinPath(*folder).join(file.filename);
}

inline void check_destination(const platform::WinPath& destination) {
  const std::vector<std::string> components = destination.components();
  const bool in_game = destination.text().starts_with(kGamePluginFolder);
  require(destination.is_absolute() && components.size() >= 2, "a destination is a full path",
          destination.text());
  require(in_game || (destination.prefix() == "C:" &&
                      platform::names_equal_ignoring_case(components.front(), "Rovendal")),
          "a destination lies under the tracker folder or a game's plugin folder",
          destination.text());
  for (const std::string& component : components) {
    require(
        component != "." && component != ".." && validate_windows_path_component(component).ok(),
        "every component of a destination is a plain name", destination.text());
  }
}

inline void check_validated_manifest(const ManifestResponse& manifest) {
  std::unordered_set<std::string> destinations;
  for (const ManifestFile& file : manifest.platforms.windows.files) {
    check_download_address(manifest, file);
    const platform::WinPath destination = destination_of(file);
    check_destination(destination);
    require(destinations.insert(platform::name_case_key(destination.normalized().text())).second,
            "no two files land on one destination", destination.text());
  }
}

}  // namespace rovendal::fuzz
