/*
 * Starts test programs as Linux child processes with fork and execv. ChildProcess keeps a child
 * running behind two pipes, writing lines to its standard input, reading its output a byte at a
 * time and reaping it once, with the status cached for later calls. run_program instead runs a
 * child to its end with its three streams in scratch files. A child that exec cannot start ends
 * with code 127.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/host_files.h"

namespace rovendal::test_support {

namespace {

// Builds execv's argument array: the program path as argument zero, then each argument, then the
// null pointer execv needs at the end. The pointers point into the given strings, so the array is
// usable only while they live.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment) {
  int to_child[2], from_child[2];
  // Both pipes are close-on-exec, so every pipe end vanishes from the child at exec; dup2 gives
  // standard input and output copies without that flag, so only those two survive.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
    std::abort();
  std::vector<char*> argv = argv_of(program, arguments);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    for (const auto& [name, value] : environment)
      ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  input_ = to_child[1];
  output_ = from_child[0];
}

// Closing input first lets a child that reads to the end of its input see that end; a child not
// yet reaped is then killed and reaped, so no zombie stays behind.
ChildProcess::~ChildProcess() {
  close_input();
  if (pid_ > 0 && !waited_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  if (output_ >= 0)
    ::close(output_);
}

void ChildProcess::send(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::abort();
}

void ChildProcess::close_input() {
  if (input_ >= 0)
    ::close(input_);
  input_ = -1;
}

std::string ChildProcess::read_line() {
  std::string line;
  char c;
  while (::read(output_, &c, 1) == 1) {
    if (c == '\n')
      return line;
    line.push_back(c);
  }
  return line;
}

std::optional<std::string> ChildProcess::read_line_within(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{output_, POLLIN, 0};
    // poll also reports a closed pipe as ready; the read then returns 0, and the partial line is
    // returned, so the end of output gives a line, not nothing.
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
      return std::nullopt;
    char c;
    if (::read(output_, &c, 1) != 1 || c == '\n')
      return line;
    line.push_back(c);
  }
}

std::optional<int> ChildProcess::wait_within(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!waited_) {
    // WNOHANG checks without blocking, and the loop retries every 10 ms until the child is reaped
    // or the deadline passes; a waitpid error other than an interruption gives nothing at once.
    const pid_t ended = ::waitpid(pid_, &status_, WNOHANG);
    if (ended == pid_) {
      waited_ = true;
      break;
    }
    if (ended < 0 && errno != EINTR)
      return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

int ChildProcess::wait() {
  // The status is cached after the first reap, because a second waitpid on a reaped child would
  // fail.
  if (!waited_) {
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
  }
  return status_;
}

bool ChildProcess::exited_normally_with(int code) {
  const int status = wait();
  return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

void ChildProcess::kill_now() {
  ::kill(pid_, SIGKILL);
  wait();
}

void change_child_environment(const std::map<std::string, std::string>& environment) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  // The displays are removed before the entries are applied, so an entry naming DISPLAY or
  // WAYLAND_DISPLAY sets it again.
  for (const auto& [name, value] : environment) {
    if (value.empty()) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
}

ChildOutcome run_program(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::string& input, const std::string& scratch_folder) {
  const std::string in_path = scratch_folder + "/stdin";
  const std::string out_path = scratch_folder + "/stdout";
  const std::string err_path = scratch_folder + "/stderr";
  std::ofstream(in_path, std::ios::binary) << input;

  std::vector<char*> argv = argv_of(program, arguments);
  const pid_t child = ::fork();
  if (child == 0) {
    change_child_environment(environment);
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ChildOutcome outcome;
  // For example, a child ended by SIGKILL (9) gives 137.
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The files are read only after the child has ended, so everything it wrote is there; a file
  // that cannot be read gives empty text.
  outcome.standard_output = read_host_file(out_path).value_or("");
  outcome.standard_error = read_host_file(err_path).value_or("");
  return outcome;
}

std::pair<std::string, std::string> own_processes_only() {
  return {"ROVENDAL_TEST_PROCESS_PARENT", std::to_string(getpid())};
}

}  // namespace rovendal::test_support
