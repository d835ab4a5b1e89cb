#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace rovendal {

// File name to install location, as the release store publishes them for Windows. Lives for
// one resolution; nothing depends on the order of its entries.
using InstallLocationMap = std::unordered_map<std::string, std::string>;

// Reads the "windows" object of the published document. Fails with "Install locations have no
// Windows section" or "Install location for {name} is invalid" (not a string, or only white
// space), the first bad member in name order.
Result<InstallLocationMap> parse_install_locations(const nlohmann::json& value);

// "{game}" at the very start becomes "%game_install_location%"; nothing else changes.
std::string expand_game_placeholder(std::string_view text);

// The published location of `filename`: an exact match first, then one that differs only in
// the case of ASCII letters. Fails with "No install location is published for {filename}".
Result<std::string> published_install_location(std::string_view filename,
                                               const std::optional<InstallLocationMap>& map);

}  // namespace rovendal
