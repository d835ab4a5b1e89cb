#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace rovendal {

// The tracker folder; every fixed install location resolves to it or to a folder below it.
inline constexpr std::string_view kTrackerFolder = "C:\\Rovendal";
// The placeholder for each chosen game's plugin folder.
inline constexpr std::string_view kGamePlaceholder = "%game_install_location%";

// A fixed install location ("C:\Rovendal" or below, "/" read as "\", the root matched ignoring
// ASCII case) as the folder it names, written "C:\Rovendal" followed by its pieces as written.
// Fails with "Manifest install location is outside the Rovendal directory", "Manifest install
// location contains an unsafe path" (a rooted or drive remainder, a leading "." piece, any "..")
// or the Windows path component error of a piece.
Result<std::string> resolve_fixed_install_location(std::string_view location);

// True for "%game_install_location%" and "%game_install_location%\bin\win_x64" ("/" read as "\",
// ASCII case ignored) and nothing else.
bool is_game_relative_location(std::string_view location);

// A file name of a manifest: a valid Windows path component that is one plain file name.
// Fails with the component error or "Manifest filename must be a single file name".
Result<void> validate_manifest_filename(std::string_view name);

// The location in the form two messages show it: in double quotes, backslashes and quotes
// escaped, \t \r \n \0 for those characters, \u{hex} for other control, unprintable and
// grapheme-extending characters.
std::string quoted_install_location(std::string_view location);

std::string ascii_lowercase(std::string_view text);

}  // namespace rovendal
