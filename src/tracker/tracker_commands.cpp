/*
 * Bodies for the page's game-log, running-game and compatibility commands, delegating to the games
 * modules and shaping the replies. Setting or clearing a log path first writes the change, then
 * rereads both games' paths, so the reply shows what is actually stored. A failed write returns
 * its error without a reread.
 */
#include "tracker/tracker_commands.h"

#include "tracker/games/running_games.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

// ordered_json keeps insertion order, so ets2 comes before ats in the reply.
nlohmann::ordered_json to_json(const GameLogPaths& paths) {
  nlohmann::ordered_json json;
  json["ets2"] = to_json(paths.ets2);
  json["ats"] = to_json(paths.ats);
  return json;
}

nlohmann::ordered_json to_json(const GameCompatibilityReport& report) {
  nlohmann::ordered_json json;
  json["ets2"] = to_json(report.ets2);
  json["ats"] = to_json(report.ats);
  return json;
}

GameLogPaths get_game_log_paths(platform::Machine& machine) {
  // Both entries are looked up by tracker game id, not by the game's own id.
  return GameLogPaths{
      game_log_path(machine, game_facts(SupportedGame::ets2).tracker_game_id),
      game_log_path(machine, game_facts(SupportedGame::ats).tracker_game_id),
  };
}

Result<GameLogPaths> set_game_log_path(platform::Machine& machine, std::string_view game_id,
                                       std::string_view path) {
  ROVENDAL_TRY(save_game_log_path(machine, game_id, path));
  return get_game_log_paths(machine);
}

Result<GameLogPaths> clear_game_log_path(platform::Machine& machine, std::string_view game_id) {
  ROVENDAL_TRY(forget_game_log_path(machine, game_id));
  return get_game_log_paths(machine);
}

std::vector<std::string> check_games_running(platform::Machine& machine) {
  return check_games_running(machine.processes());
}

GameCompatibilityReport get_game_compatibility(platform::Machine& machine,
                                               const std::optional<std::string>& ets2_path,
                                               const std::optional<std::string>& ats_path) {
  GameCompatibilityReport report;
  // Each game is judged on its own path. An absent path is passed through as nullopt, and
  // game_compatibility handles that case.
  report.ets2 = game_compatibility(machine.files(), ets2_path, SupportedGame::ets2);
  report.ats = game_compatibility(machine.files(), ats_path, SupportedGame::ats);
  return report;
}

}  // namespace rovendal::tracker
