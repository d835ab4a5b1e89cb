#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace rovendal::tracker {

// The two games the tracker supports. Wherever both are handled, Euro Truck Simulator 2 comes
// first.
enum class SupportedGame { ets2, ats };

inline constexpr std::array<SupportedGame, 2> kSupportedGames = {SupportedGame::ets2,
                                                                 SupportedGame::ats};

struct GameFacts {
  std::string_view id;                // key of JSON replies, tracker settings and page arguments
  std::string_view name;              // display name; also the game's "Plugins" registry key
  std::string_view steam_app_id;      // Steam's app id, as text
  std::string_view tracker_game_id;   // the game's own short id ("eut2", "ats")
  std::string_view executable;        // file name in the game folder's "bin\win_x64"
  std::string_view process_fragment;  // a process name containing it means the game runs
};

const GameFacts& game_facts(SupportedGame game);

// Exact, whole-text lookups; any other text names no game.
std::optional<SupportedGame> game_by_id(std::string_view id);
std::optional<SupportedGame> game_by_tracker_id(std::string_view tracker_game_id);
std::optional<SupportedGame> game_by_steam_app_id(std::string_view steam_app_id);

}  // namespace rovendal::tracker
