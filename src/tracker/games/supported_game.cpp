/*
 * Holds the fixed facts of the two supported games and finds a game by one of its text fields.
 * Each lookup scans kSupportedGames in order and compares one member, so Euro Truck Simulator 2
 * would win if both games shared a value.
 */
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

namespace {

constexpr GameFacts kEts2{
    .id = "ets2",
    .name = "Euro Truck Simulator 2",
    .steam_app_id = "227300",
    .tracker_game_id = "eut2",
    .executable = "eurotrucks2.exe",
    .process_fragment = "eurotrucks2",
};

constexpr GameFacts kAts{
    .id = "ats",
    .name = "American Truck Simulator",
    .steam_app_id = "270880",
    .tracker_game_id = "ats",
    .executable = "amtrucks.exe",
    .process_fragment = "amtrucks",
};

// `field` is a pointer to a GameFacts member. The comparison is exact and case-sensitive, so
// "ETS2" names no game.
template <typename Field>
std::optional<SupportedGame> find_game(Field field, std::string_view wanted) {
  for (SupportedGame game : kSupportedGames) {
    if (game_facts(game).*field == wanted)
      return game;
  }
  return std::nullopt;
}

}  // namespace

const GameFacts& game_facts(SupportedGame game) {
  // Any value other than ets2 gets the American Truck Simulator facts.
  return game == SupportedGame::ets2 ? kEts2 : kAts;
}

std::optional<SupportedGame> game_by_id(std::string_view id) {
  return find_game(&GameFacts::id, id);
}

std::optional<SupportedGame> game_by_tracker_id(std::string_view tracker_game_id) {
  return find_game(&GameFacts::tracker_game_id, tracker_game_id);
}

std::optional<SupportedGame> game_by_steam_app_id(std::string_view steam_app_id) {
  return find_game(&GameFacts::steam_app_id, steam_app_id);
}

}  // namespace rovendal::tracker
