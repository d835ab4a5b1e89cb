/*
 * Tests the crash point through a child process that passes a named point five times and prints
 * "passed N" after each pass, while ROVENDAL_CRASH_AT decides whether it is killed and on which
 * pass. run_child spawns the child with a minimal environment, reads its standard output through a
 * pipe until end of file, then waits for its status. The test compares the printed passes and how
 * the child ended.
 */
#include "base/crash_point.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rovendal {
namespace {

// `status` is the raw waitpid value, decoded with the WIFSIGNALED and WIFEXITED macros.
struct ChildRun {
  std::string output;
  int status = 0;
};

// Runs the test child's "crash NAME 5" with ROVENDAL_CRASH_AT set to `crash_at` (unset when
// empty) and collects what it printed before it ended.
ChildRun run_child(const std::string& crash_at) {
  const std::string program = PLATFORM_TEST_CHILD;
  // Only these entries reach the child, so a crash setting in the test's own environment cannot
  // affect it.
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
  if (!crash_at.empty())
    environment.push_back("ROVENDAL_CRASH_AT=" + crash_at);
  // envp points into the strings of `environment`, which must stay alive until posix_spawn has
  // run.
  std::vector<char*> envp;
  for (std::string& entry : environment)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("crash"),
                  const_cast<char*>("replace.swap"), const_cast<char*>("5"), nullptr};
  int pipe_ends[2];
  EXPECT_EQ(pipe(pipe_ends), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  // The child drops the read end, and the parent closes the write end below, so read reaches end
  // of file once the child ends; if a write end stayed open, the loop would block.
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  ChildRun run;
  char buffer[256];
  for (ssize_t count; (count = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipe_ends[0]);
  waitpid(pid, &run.status, 0);
  return run;
}

TEST(CrashPointTest, EndsTheProcessAbruptlyOnTheNthPass) {
  const struct {
    std::string crash_at;
    std::string output;
    bool killed;
  } cases[] = {
      {"", "passed 1\npassed 2\npassed 3\npassed 4\npassed 5\n", false},
      {"replace.swap", "", true},  // the first pass by default
      {"replace.swap:3", "passed 1\npassed 2\n", true},
      {"replace.swap:9", "passed 1\npassed 2\npassed 3\npassed 4\npassed 5\n", false},
      {"other.point:1", "passed 1\npassed 2\npassed 3\npassed 4\npassed 5\n", false},
  };
  // With "replace.swap:3" the child is killed on the third pass after printing two passes; ":9"
  // never reaches its pass within five passes, and another point's name never fires.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.crash_at);
    const ChildRun run = run_child(c.crash_at);
    EXPECT_EQ(run.output, c.output);
    if (c.killed) {
      // A crash point ends the child by SIGKILL, not by a normal exit.
      ASSERT_TRUE(WIFSIGNALED(run.status));
      EXPECT_EQ(WTERMSIG(run.status), SIGKILL);
    } else {
      ASSERT_TRUE(WIFEXITED(run.status));
      EXPECT_EQ(WEXITSTATUS(run.status), 0);
    }
  }
}

}  // namespace
}  // namespace rovendal
