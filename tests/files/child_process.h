/*
 * Starts a program in a forked child with its standard input and output on pipes, so a test can
 * write lines to it, read lines back and collect its exit status. The destructor closes input,
 * then kills and reaps a child that was never waited for. wait() caches the status, so later calls
 * never reap twice.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace rovendal::testing {

// A real child process running a program of the test build, talked to through its standard input
// and output.
class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {}) {
    int to_child[2], from_child[2];
    // O_CLOEXEC keeps the pipe ends out of the executed program; the copies dup2 makes on 0 and 1
    // do not carry the flag, so only those survive execv.
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
      std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      // setenv after fork changes only the child's environment.
      for (const auto& [name, value] : environment)
        ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      // argv ends with the null pointer execv needs; if execv returns, the child leaves with
      // status 127 through _exit.
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    // The parent has closed the child's ends, so reading output reaches end of file once every
    // writer of the child's stdout has closed it.
    input_ = to_child[1];
    output_ = from_child[0];
  }
  ~ChildProcess() {
    // Closing input first lets a child that reads to end of input finish; a child not yet waited
    // for is then killed and reaped.
    close_input();
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (output_ >= 0)
      ::close(output_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    // A short or failed write aborts the test process; that includes writing after close_input.
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      std::abort();
  }
  void close_input() {
    if (input_ >= 0)
      ::close(input_);
    input_ = -1;
  }

  // The next line of output without its line feed; empty at the end of output.
  std::string read_line() {
    std::string line;
    char c;
    // Reads one byte at a time so nothing past the line feed is taken from the pipe; at end of
    // output or on a read error the partial line is returned.
    while (::read(output_, &c, 1) == 1) {
      if (c == '\n')
        return line;
      line.push_back(c);
    }
    return line;
  }

  // Waits for the end; the raw status as waitpid gives it.
  int wait() {
    if (!waited_) {
      // Retries while interrupted by a signal, and status_ keeps the result for later calls.
      while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      waited_ = true;
    }
    return status_;
  }
  bool exited_normally_with(int code) {
    const int status = wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
  }
  void kill_now() {
    ::kill(pid_, SIGKILL);
    wait();
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int status_ = 0;
  bool waited_ = false;
};

}  // namespace rovendal::testing
