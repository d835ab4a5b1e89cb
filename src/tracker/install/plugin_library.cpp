/*
 * Finds the plugin library among a release's Windows files and computes its fixed install path.
 */
#include "tracker/install/plugin_library.h"

#include "releases/install_location_rules.h"

namespace rovendal::tracker {

namespace {

bool is_plugin_library_name(std::string_view name) {
  // The size is checked first: "rovendal.dll" is 12 characters, so other lengths are rejected
  // without lowercasing.
  return name.size() == 12 && ascii_lowercase(name) == "rovendal.dll";
}

}  // namespace

Result<std::optional<platform::WinPath>> plugin_dll_path(const WindowsPlatform& platform) {
  // The first matching file decides the result, and later files with the same name are never
  // examined.
  for (const ManifestFile& file : platform.files) {
    if (!is_plugin_library_name(file.filename))
      continue;
    if (is_game_relative_location(file.install_location))
      return Error("Rovendal.dll must be installed under C:\\Rovendal");
    ROVENDAL_ASSIGN_OR_RETURN(const std::string folder,
                              resolve_fixed_install_location(file.install_location));
    return std::optional<platform::WinPath>(platform::WinPath(folder).join(file.filename));
  }
  return std::optional<platform::WinPath>();
}

}  // namespace rovendal::tracker
