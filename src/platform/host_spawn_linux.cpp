/*
 * Starts host programs in two ways. run_host_command spawns the child with its outputs on two
 * close-on-exec pipes, reads both until they close, then reaps it and turns its status into an
 * exit code. spawn_host_detached forks twice so the program ends up in its own session under
 * another parent. It learns whether exec worked through a third pipe that a successful exec
 * closes.
 */
#include "platform/host_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/host_errors_linux.h"

namespace rovendal::platform {

namespace {

// The C views of a command's strings, built before any fork.
struct CommandVectors {
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// The pointers point into `command`, which must outlive the vectors and stay unchanged; building
// them before fork keeps allocation out of the child.
CommandVectors vectors_of(const HostCommand& command) {
  CommandVectors vectors;
  vectors.argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const std::string& argument : command.arguments) {
    vectors.argv.push_back(const_cast<char*>(argument.c_str()));
  }
  vectors.argv.push_back(nullptr);
  for (const std::string& variable : command.environment) {
    vectors.envp.push_back(const_cast<char*>(variable.c_str()));
  }
  vectors.envp.push_back(nullptr);
  return vectors;
}

class Pipe {
 public:
  Result<void> open() {
    // Both ends are close-on-exec, so a child keeps only the copies dup2 places on 1 and 2, and a
    // successful exec closes the rest.
    if (pipe2(ends_, O_CLOEXEC) != 0)
      return last_host_error();
    return success();
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  int read_end() const { return ends_[0]; }
  int write_end() const { return ends_[1]; }
  void close_read() { close_end(0); }
  void close_write() { close_end(1); }

 private:
  void close_end(int index) {
    if (ends_[index] >= 0)
      ::close(ends_[index]);
    // Setting -1 makes each end close at most once, whether it was closed early or is closed by
    // the destructor.
    ends_[index] = -1;
  }
  int ends_[2] = {-1, -1};
};

// Reads both pipes to their ends without letting either fill up.
void drain(Pipe& out, Pipe& err, std::string& out_text, std::string& err_text) {
  pollfd fds[2] = {{out.read_end(), POLLIN, 0}, {err.read_end(), POLLIN, 0}};
  std::string* texts[2] = {&out_text, &err_text};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    // Any poll failure other than EINTR ends the draining with what was read so far.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // poll ignores a negative fd, so a finished pipe drops out. revents also reports POLLHUP,
      // and the read that follows answers 0, which closes that pipe off.
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

Result<int> wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return last_host_error();
  }
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  // A child killed by SIGKILL (9) answers 137.
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

Result<ProcessOutcome> run_host_command(const HostCommand& command) {
  Pipe out, err;
  ROVENDAL_TRY(out.open());
  ROVENDAL_TRY(err.open());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write_end(), 1);
  posix_spawn_file_actions_adddup2(&actions, err.write_end(), 2);
  if (command.working_directory) {
    posix_spawn_file_actions_addchdir_np(&actions, command.working_directory->c_str());
  }
  CommandVectors vectors = vectors_of(command);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, command.program.c_str(), &actions, nullptr,
                                  vectors.argv.data(), vectors.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return host_error(spawned);
  // The parent's own write ends must go, or the pipes would never reach end-of-file and drain
  // would wait forever.
  out.close_write();
  err.close_write();
  ProcessOutcome outcome;
  // Drains before waiting, because a child that fills a pipe would block and never exit.
  drain(out, err, outcome.standard_output, outcome.standard_error);
  ROVENDAL_ASSIGN_OR_RETURN(outcome.exit_code, wait_for(pid));
  return outcome;
}

Result<void> spawn_host_detached(const HostCommand& command) {
  CommandVectors vectors = vectors_of(command);
  const char* directory = command.working_directory ? command.working_directory->c_str() : nullptr;
  Pipe report;  // the grandchild writes errno here when it cannot execute the program
  ROVENDAL_TRY(report.open());
  const pid_t child = fork();
  if (child < 0)
    return last_host_error();
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0)
      _exit(grandchild < 0 ? 1 : 0);
    const int null_input = open("/dev/null", O_RDWR);
    if (null_input >= 0) {
      dup2(null_input, 0);
      dup2(null_input, 1);
      dup2(null_input, 2);
    }
    int error = 0;
    if (directory != nullptr && chdir(directory) != 0)
      error = errno;
    if (error == 0) {
      execve(command.program.c_str(), vectors.argv.data(), vectors.envp.data());
      error = errno;
    }
    ssize_t ignored = write(report.write_end(), &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  report.close_write();
  ROVENDAL_ASSIGN_OR_RETURN(int child_status, wait_for(child));
  // Any nonzero status of the middle child is reported as EAGAIN.
  if (child_status != 0)
    return host_error(EAGAIN);
  int error = 0;
  ssize_t count = 0;
  do {
    // Blocks until the grandchild writes its errno, or until the write end closes, either at a
    // successful exec through close-on-exec or when the grandchild exits; end-of-file means
    // success.
    count = read(report.read_end(), &error, sizeof error);
  } while (count < 0 && errno == EINTR);
  if (count == static_cast<ssize_t>(sizeof error))
    return host_error(error);
  return success();
}

}  // namespace rovendal::platform
