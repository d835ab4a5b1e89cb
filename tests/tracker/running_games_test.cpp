#include "tracker/games/running_games.h"

#include <gtest/gtest.h>

namespace rovendal::tracker {
namespace {

using Names = std::vector<std::string>;

std::vector<platform::ProcessInfo> processes(std::initializer_list<std::string_view> names) {
  std::vector<platform::ProcessInfo> list;
  std::uint32_t pid = 100;
  for (std::string_view name : names)
    list.push_back({pid++, std::string(name)});
  return list;
}

TEST(RunningProgramNamesTest, GamesAndTrackerAreNamedOnceInByteOrder) {
  struct Case {
    std::vector<platform::ProcessInfo> running;
    Names with_tracker;
    Names games_only;
  };
  const Case cases[] = {
      {processes({"explorer.exe", "steam.exe"}), {}, {}},
      {processes({"eurotrucks2.exe", "amtrucks.exe", "eurotrucks2.exe"}),
       {"American Truck Simulator", "Euro Truck Simulator 2"},
       {"American Truck Simulator", "Euro Truck Simulator 2"}},
      // Containment, in any letter case, is enough for a game.
      {processes({"EuroTrucks2_Launcher.EXE"}),
       {"Euro Truck Simulator 2"},
       {"Euro Truck Simulator 2"}},
      // The tracker only by its exact name, in any letter case.
      {processes({"ROVENDAL.EXE", "eurotrucks2.exe"}),
       {"Euro Truck Simulator 2", "Rovendal"},
       {"Euro Truck Simulator 2"}},
      {processes({"rovendal-installer.exe", "rovendal.exe.bak", "myrovendal.exe"}), {}, {}},
      // One process may name two games.
      {processes({"amtrucks-eurotrucks2.exe"}),
       {"American Truck Simulator", "Euro Truck Simulator 2"},
       {"American Truck Simulator", "Euro Truck Simulator 2"}},
      // Full Unicode lower-casing: Kelvin sign and dotted capital I fold too.
      {processes({"AMTRUC\u212AS.exe"}),
       {"American Truck Simulator"},
       {"American Truck Simulator"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(running_program_names(c.running, true), c.with_tracker);
    EXPECT_EQ(running_program_names(c.running, false), c.games_only);
  }
}

}  // namespace
}  // namespace rovendal::tracker
