#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/json_reader.h"
#include "base/result.h"
#include "platform/machine.h"
#include "tracker_settings/tracker_settings.h"

namespace rovendal::tracker_settings {

inline constexpr std::string_view kTrackerSettingsFileName = "tracker-settings.json";
inline constexpr std::uint64_t kTrackerSettingsCap = 65'536;

// "tracker-settings.json" in the folder "Rovendal" of the roaming application data folder; none
// when that folder is not available.
std::optional<platform::WinPath> tracker_settings_path(platform::Machine& machine);

// What reading the settings file gave.
struct SettingsFileRead {
  enum class Kind {
    missing,
    bytes,    // `text` holds the file's bytes
    link,     // the file is a link or reparse point
    problem,  // `text` holds the problem ("is not a file", "could not be read: ...")
  };
  Kind kind = Kind::missing;
  std::string text;
  // A problem with getting at the file (access, sharing, I/O) rather than with what it holds.
  // Such a file may be fine; a switch must not replace it with defaults.
  bool access_failed = false;
};

// Reads the settings file at `path` itself: never through a link at its name, never blocking on
// a pipe, at most 65,537 bytes from the one handle that was examined.
SettingsFileRead read_settings_file(platform::FileSystem& files, const platform::WinPath& path);

// "invalid JSON at line {line} column {column}", with the position kept as the error's.
Error invalid_json_error(TextPosition position);

// Parses the settings text (a leading UTF-8 byte-order mark dropped) as one JSON value, with a
// parse failure told by invalid_json_error.
Result<nlohmann::json> parse_settings_json(std::string_view bytes,
                                           JsonNumberForm numbers = JsonNumberForm::value);

// The switches in force at `path`. Never fails: a missing file gives the defaults, a file that
// cannot be used gives every switch on with its problem.
LoadedTrackerSettings read_tracker_settings(platform::FileSystem& files,
                                            const platform::WinPath& path);

}  // namespace rovendal::tracker_settings
