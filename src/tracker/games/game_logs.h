#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "platform/machine.h"
#include "platform/registry.h"

namespace rovendal::tracker {

// One game's log file "game.log.txt".
struct GameLogPath {
  std::optional<std::string> path;  // none when no log is known
  std::string source;               // "custom", "automatic" or "not-found"
  bool exists = false;              // path names an existing regular file

  bool operator==(const GameLogPath&) const = default;
};

// {"path", "source", "exists"} in this order.
nlohmann::ordered_json to_json(const GameLogPath& log);

// Where the game (by tracker game id "eut2"/"ats") keeps its log: the user's saved choice (kept
// even when the file is gone), else "game.log.txt" in "Documents\<game name>", else not found.
// Never fails.
GameLogPath game_log_path(platform::Machine& machine, std::string_view tracker_game_id);

// Checks the chosen file (a "game.log.txt" whose first 2 MiB hold the game's start-up marker) and
// saves its canonical path, without the extended-length prefix, in the settings key, the user's
// environment and the process environment.
Result<void> save_game_log_path(platform::Machine& machine, std::string_view tracker_game_id,
                                std::string_view path_text);

// Forgets the saved log of a game in all three places. Nothing saved is no error.
Result<void> forget_game_log_path(platform::Machine& machine, std::string_view tracker_game_id);

// Deletes a value of HKEY_CURRENT_USER "Environment"; a missing key or value is no error.
Result<void> delete_user_environment_value(platform::Registry& registry,
                                           std::string_view value_name);

}  // namespace rovendal::tracker
