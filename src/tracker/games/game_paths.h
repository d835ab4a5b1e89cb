#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/machine.h"

namespace rovendal::tracker {

// The game folders to offer the user.
struct DetectedGamePaths {
  std::optional<std::string> ets2;
  std::optional<std::string> ats;

  bool operator==(const DetectedGamePaths&) const = default;
};

// {"ets2", "ats"} in this order, a missing folder as null.
nlohmann::ordered_json to_json(const DetectedGamePaths& paths);

// Each game's folder saved at the last install, else the folder found through Steam. Saved
// folders that cannot be read are written to the error log under "restore saved game locations"
// and the Steam results are answered instead. Never fails.
DetectedGamePaths detect_game_paths(platform::Machine& machine);

}  // namespace rovendal::tracker
