#pragma once

#include <optional>

#include "diagnostics/collection/diagnostic_report.h"
#include "platform/machine.h"

namespace rovendal::diagnostics {

// Where the tracker keeps its settings file, or nothing when the folder is not known.
std::optional<platform::WinPath> tracker_settings_file(platform::Machine& machine);

// The tracker's feature switches as the settings reader sees them, for the report.
TrackerSettingsFacts read_tracker_settings_facts(platform::FileSystem& files,
                                                 const platform::WinPath& path);

}  // namespace rovendal::diagnostics
