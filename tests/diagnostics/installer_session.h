#pragma once

// The real rovendal-installer --ipc-stdio as a child process that a test talks to line by line.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace rovendal::diagnostics::testing {

class InstallerSession {
 public:
  explicit InstallerSession(const std::map<std::string, std::string>& environment) {
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    child_ = fork();
    if (child_ == 0) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      for (const auto& [name, value] : environment)
        setenv(name.c_str(), value.c_str(), 1);
      dup2(input[0], 0);
      dup2(output[1], 1);
      close(input[1]);
      close(output[0]);
      execl(ROVENDAL_INSTALLER_PATH, ROVENDAL_INSTALLER_PATH, "--ipc-stdio", nullptr);
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    to_child_ = input[1];
    from_child_ = output[0];
  }
  ~InstallerSession() {
    close_input();
    if (from_child_ >= 0)
      close(from_child_);
    if (child_ > 0)
      finish();
  }
  InstallerSession(const InstallerSession&) = delete;
  InstallerSession& operator=(const InstallerSession&) = delete;

  void send(int id, const std::string& command, const nlohmann::json& args) {
    const std::string line =
        nlohmann::json{{"id", id}, {"cmd", command}, {"args", args}}.dump() + "\n";
    ASSERT_EQ(write(to_child_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }

  // The next reply line (events are passed over); null when the program ended or said nothing
  // for two minutes.
  nlohmann::json next_reply() {
    while (true) {
      const std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        nlohmann::json line = nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
        pending_.erase(0, end + 1);
        if (line.is_object() && line.contains("event"))
          continue;
        return line;
      }
      pollfd wait{from_child_, POLLIN, 0};
      if (poll(&wait, 1, 120'000) <= 0)
        return nullptr;
      char buffer[4096];
      const ssize_t got = read(from_child_, buffer, sizeof buffer);
      if (got <= 0)
        return nullptr;
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Sends one command and answers its reply.
  nlohmann::json call(const std::string& command,
                      const nlohmann::json& args = nlohmann::json::object()) {
    send(++last_id_, command, args);
    return next_reply();
  }

  void close_input() {
    if (to_child_ >= 0) {
      close(to_child_);
      to_child_ = -1;
    }
  }

  int finish() {
    close_input();
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t child_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  int last_id_ = 1000;
  std::string pending_;
};

}  // namespace rovendal::diagnostics::testing
