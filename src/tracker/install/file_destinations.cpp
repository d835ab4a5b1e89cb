/*
 * Maps each manifest file to the paths it is written to. The file name is checked first; then a
 * game-relative file fans out to every game location, while any other file resolves to a single
 * fixed folder. manifest_destinations concatenates these lists file by file.
 */
#include "tracker/install/file_destinations.h"

#include "files/path_rules.h"
#include "releases/install_location_rules.h"

namespace rovendal::tracker {

Result<std::vector<platform::WinPath>> file_destinations(
    const ManifestFile& file, const std::vector<GameLocation>& locations) {
  // Both name checks run before the location is considered, so a bad name fails even when there
  // are no game locations to join it with.
  ROVENDAL_TRY(validate_windows_path_component(file.filename));
  ROVENDAL_TRY(validate_manifest_filename(file.filename));
  std::vector<platform::WinPath> destinations;
  if (is_game_relative_location(file.install_location)) {
    for (const GameLocation& location : locations)
      destinations.push_back(location.path.join(file.filename));
    return destinations;
  }
  // Reached only for files that are not game-relative, so exactly one destination comes back.
  ROVENDAL_ASSIGN_OR_RETURN(const std::string folder,
                            resolve_fixed_install_location(file.install_location));
  destinations.push_back(platform::WinPath(folder).join(file.filename));
  return destinations;
}

Result<std::vector<platform::WinPath>> manifest_destinations(
    const ManifestResponse& manifest, const std::vector<GameLocation>& locations) {
  std::vector<platform::WinPath> all;
  for (const ManifestFile& file : manifest.platforms.windows.files) {
    ROVENDAL_ASSIGN_OR_RETURN(std::vector<platform::WinPath> destinations,
                              file_destinations(file, locations));
    all.insert(all.end(), destinations.begin(), destinations.end());
  }
  return all;
}

}  // namespace rovendal::tracker
