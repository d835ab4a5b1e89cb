/*
 * Thin wrappers that pair the tracker settings path with what the settings reader reads from it,
 * for the report's settings facts.
 */
#include "diagnostics/collection/tracker_settings_facts.h"

#include "tracker_settings/settings_file.h"

namespace rovendal::diagnostics {

std::optional<platform::WinPath> tracker_settings_file(platform::Machine& machine) {
  return tracker_settings::tracker_settings_path(machine);
}

TrackerSettingsFacts read_tracker_settings_facts(platform::FileSystem& files,
                                                 const platform::WinPath& path) {
  return TrackerSettingsFacts{path, tracker_settings::read_tracker_settings(files, path)};
}

}  // namespace rovendal::diagnostics
