/*
 * Checks the three game lookups and the facts stored for each game. A lookup returns a game only
 * when the whole text matches exactly, and each game's facts pair its display name with its
 * executable and that executable's stem.
 */
#include "tracker/games/supported_game.h"

#include <gtest/gtest.h>

namespace rovendal::tracker {
namespace {

TEST(SupportedGameTest, LookupsMatchWholeTextsExactly) {
  struct Case {
    // A function pointer lets one table drive all three lookups, since they share one signature.
    std::optional<SupportedGame> (*lookup)(std::string_view);
    std::string_view text;
    std::optional<SupportedGame> expected;
  };
  // The near misses (other case, trailing space, empty text, a digit too many or too few) show no
  // lookup trims, folds case or matches a prefix. An id valid for one lookup, such as "ets2" for
  // tracker ids, is rejected by another.
  const Case cases[] = {
      {game_by_id, "ets2", SupportedGame::ets2},
      {game_by_id, "ats", SupportedGame::ats},
      {game_by_id, "eut2", std::nullopt},
      {game_by_id, "ETS2", std::nullopt},
      {game_by_id, "ets2 ", std::nullopt},
      {game_by_id, "", std::nullopt},
      {game_by_tracker_id, "eut2", SupportedGame::ets2},
      {game_by_tracker_id, "ats", SupportedGame::ats},
      {game_by_tracker_id, "ets2", std::nullopt},
      {game_by_steam_app_id, "227300", SupportedGame::ets2},
      {game_by_steam_app_id, "270880", SupportedGame::ats},
      {game_by_steam_app_id, "2273000", std::nullopt},
      {game_by_steam_app_id, "22730", std::nullopt},
  };
  for (const Case& c : cases) {
    // The table has no labels, so the streamed text names the failing case.
    EXPECT_EQ(c.lookup(c.text), c.expected) << c.text;
  }
}

TEST(SupportedGameTest, EachGameCarriesItsOwnFacts) {
  const GameFacts& ets2 = game_facts(SupportedGame::ets2);
  EXPECT_EQ(ets2.name, "Euro Truck Simulator 2");
  EXPECT_EQ(ets2.executable, "eurotrucks2.exe");
  EXPECT_EQ(ets2.process_fragment, "eurotrucks2");
  const GameFacts& ats = game_facts(SupportedGame::ats);
  EXPECT_EQ(ats.name, "American Truck Simulator");
  EXPECT_EQ(ats.executable, "amtrucks.exe");
  EXPECT_EQ(ats.process_fragment, "amtrucks");
  EXPECT_EQ(kSupportedGames.front(), SupportedGame::ets2);
}

}  // namespace
}  // namespace rovendal::tracker
