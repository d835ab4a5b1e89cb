/*
 * Starts real processes under game and tracker executable names and checks that the process scan
 * reports them. NamedProcess copies /bin/sleep under the wanted name and spawns it for 300
 * seconds. Its destructor kills and reaps the child, so each process lives only as long as its
 * object. The test compares games_running, which also names the tracker, with check_games_running,
 * which names games only.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tracker/games/running_games.h"
#include "tracker/tracker_commands.h"
#include "tracker_machine.h"

// Passed to posix_spawn so each child inherits the test's environment.
extern char** environ;

namespace rovendal::tracker {
namespace {

// A real process whose executable is named like a game: a copy of sleep under that name.
class NamedProcess {
 public:
  NamedProcess(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path executable = folder / name;
    // copy_file throws if the target already exists, so each process needs a distinct path.
    std::filesystem::copy_file("/bin/sleep", executable);
    std::string program = executable.string();
    std::string seconds = "300";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    // A failed spawn leaves pid_ at 0, which started() reports and the destructor skips.
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0)
      pid_ = 0;
  }
  ~NamedProcess() {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
};

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(GamesRunningTest, RealProcessesNamedLikeTheGamesAndTheTrackerAreSeen) {
  testing::TempMachine temp;
  const std::filesystem::path folder = std::filesystem::path(temp.host_root()) / "processes";
  std::filesystem::create_directories(folder);
  NamedProcess ets2(folder, "eurotrucks2.exe");
  // A second game process in another folder and letter case; the game must still be listed once.
  NamedProcess second_ets2(folder / "..", "EuroTrucks2.exe");
  NamedProcess tracker(folder / "..", "ROVENDAL.EXE");
  ASSERT_TRUE(ets2.started() && second_ets2.started() && tracker.started());

  const std::vector<std::string> all = games_running(temp.machine().processes());
  EXPECT_TRUE(contains(all, "Euro Truck Simulator 2"));
  EXPECT_TRUE(contains(all, "Rovendal"));
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());

  const std::vector<std::string> games = check_games_running(temp.machine());
  EXPECT_TRUE(contains(games, "Euro Truck Simulator 2"));
  EXPECT_FALSE(contains(games, "Rovendal"));
  EXPECT_EQ(std::count(games.begin(), games.end(), "Euro Truck Simulator 2"), 1);
}

}  // namespace
}  // namespace rovendal::tracker
