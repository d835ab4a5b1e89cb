#pragma once

// The bodies of the page's game-detection commands and of the logon-task switches, for the
// dispatcher and the process entry. Replies serialise with to_json in the page's field order;
// a failed body's reply text is its error's text() (outermost message).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "platform/machine.h"
#include "tracker/games/game_compatibility.h"
#include "tracker/games/game_logs.h"
#include "tracker/games/game_paths.h"
#include "tracker/startup/startup_registration.h"

namespace rovendal::tracker {

// Both games' logs, keyed by the games' ids although the commands take the tracker game ids.
struct GameLogPaths {
  GameLogPath ets2;
  GameLogPath ats;
};

struct GameCompatibilityReport {
  GameCompatibility ets2;
  GameCompatibility ats;
};

// {"ets2", "ats"} in this order.
nlohmann::ordered_json to_json(const GameLogPaths& paths);
nlohmann::ordered_json to_json(const GameCompatibilityReport& report);

// "detect_game_paths": `detect_game_paths(machine)` of game_paths.h. Never fails.

// "get_game_log_paths". Never fails.
GameLogPaths get_game_log_paths(platform::Machine& machine);

// "set_game_log_path" {gameId, path}: saves the chosen log, then answers both logs read afresh.
// Nothing is logged on failure.
Result<GameLogPaths> set_game_log_path(platform::Machine& machine, std::string_view game_id,
                                       std::string_view path);

// "clear_game_log_path" {gameId}: forgets the saved log, then answers both logs read afresh.
Result<GameLogPaths> clear_game_log_path(platform::Machine& machine, std::string_view game_id);

// "check_games_running": the display names of the running games, sorted. Never fails.
std::vector<std::string> check_games_running(platform::Machine& machine);

// "get_game_compatibility" {ets2Path, atsPath}: ETS2's folder is judged first. Never fails.
GameCompatibilityReport get_game_compatibility(platform::Machine& machine,
                                               const std::optional<std::string>& ets2_path,
                                               const std::optional<std::string>& ats_path);

// set_startup_registration(machine, register) and register_startup_from_settings(machine) come
// from startup_registration.h.

}  // namespace rovendal::tracker
