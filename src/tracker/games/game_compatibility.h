#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/file_system.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

// The verdict on a chosen game folder.
struct GameCompatibility {
  std::string status;                       // "not-selected", "supported" or "invalid"
  std::optional<std::string> path;          // the folder text exactly as sent
  std::optional<std::string> runtime;       // "windows" when supported
  std::optional<std::string> architecture;  // "x86_64" when supported
  std::optional<std::string> reason;        // why an invalid folder is invalid

  bool operator==(const GameCompatibility&) const = default;
};

// {"status", "path", "runtime", "architecture", "reason"} in this order, absent values as null.
nlohmann::ordered_json to_json(const GameCompatibility& compatibility);

// No folder, or only white space: "not-selected". Otherwise the folder as sent goes through the
// game-folder check: "supported" for windows/x86_64, or "invalid" with the check's message.
// Never fails.
GameCompatibility game_compatibility(platform::FileSystem& files,
                                     const std::optional<std::string>& folder, SupportedGame game);

}  // namespace rovendal::tracker
