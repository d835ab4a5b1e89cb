#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rovendal::test_support {

// A real child process running a program of the test build, talked to through its standard input
// and output. Killed at the end when it is still running.
class ChildProcess {
 public:
  // `environment` is added to this process's environment for the child.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Writes `line` and a line feed to the child's standard input.
  void send(const std::string& line);
  void close_input();
  // The next line of output without its line feed; empty at the end of output.
  std::string read_line();
  // The same, or nothing when no whole line came within `limit` (a hang then fails a test instead
  // of holding the run up).
  std::optional<std::string> read_line_within(std::chrono::milliseconds limit);

  // Waits for the end; the raw status as waitpid gives it.
  int wait();
  // The raw status, or nothing when the child has not ended within `limit`.
  std::optional<int> wait_within(std::chrono::milliseconds limit);
  bool exited_normally_with(int code);
  void kill_now();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int status_ = 0;
  bool waited_ = false;
};

// The environment entry that narrows what a program of the test build started by this test sees
// of the host's processes to the ones this test started (the program itself, and the games the
// test runs), so that programs named like a game that other tests run meanwhile never count.
std::pair<std::string, std::string> own_processes_only();

// In a child between fork and exec: changes its environment by `environment` (an empty value
// removes the variable) and removes the display unless `environment` names one, so that a windowed
// start, or the desktop's file manager, cannot find one.
void change_child_environment(const std::map<std::string, std::string>& environment);

struct ChildOutcome {
  int exit_code = -1;  // 128 + the signal's number when a signal ended it
  std::string standard_output;
  std::string standard_error;
};

// Runs `program` to its end with `arguments`, `input` on standard input and the environment of
// this process changed by `environment` (an empty value removes the variable). No display is
// passed on unless `environment` names one, so a windowed start cannot find one. The streams go
// through files in `scratch_folder`.
ChildOutcome run_program(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::string& input, const std::string& scratch_folder);

}  // namespace rovendal::test_support
