#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rovendal::test_support {

// The real `rovendal-installer --ipc-stdio` as a child, driven one line at a time: calls go to
// its standard input, and its replies and events are read as they come.
class IpcSession {
 public:
  // `environment` changes this process's environment for the child (an empty value removes).
  explicit IpcSession(const std::map<std::string, std::string>& environment) {
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0)
      return;
    pid_ = fork();
    if (pid_ == 0) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      for (const auto& [name, value] : environment) {
        if (value.empty())
          unsetenv(name.c_str());
        else
          setenv(name.c_str(), value.c_str(), 1);
      }
      dup2(input[0], 0);
      dup2(output[1], 1);
      close(input[1]);
      close(output[0]);
      execl(ROVENDAL_INSTALLER_PATH, ROVENDAL_INSTALLER_PATH, "--ipc-stdio",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    to_child_ = input[1];
    from_child_ = output[0];
  }
  ~IpcSession() { finish(); }
  IpcSession(const IpcSession&) = delete;
  IpcSession& operator=(const IpcSession&) = delete;

  // Sends one call and answers its id.
  int call(const std::string& command, const nlohmann::json& args = nlohmann::json::object()) {
    const int id = ++last_id_;
    const std::string line =
        nlohmann::json{{"id", id}, {"cmd", command}, {"args", args}}.dump() + "\n";
    (void)!write(to_child_, line.data(), line.size());
    return id;
  }

  // The reply to `id` (its "ok" or "err" member kept), or null when none came in two minutes.
  nlohmann::json reply(int id) {
    while (true) {
      if (auto found = replies_.find(id); found != replies_.end())
        return found->second;
      if (!read_line())
        return nullptr;
    }
  }
  nlohmann::json call_and_wait(const std::string& command,
                               const nlohmann::json& args = nlohmann::json::object()) {
    return reply(call(command, args));
  }

  // The payload of the next event of that name not yet taken, or null.
  nlohmann::json next_event(const std::string& name) {
    while (true) {
      for (std::size_t i = 0; i < events_.size(); ++i) {
        if (events_[i]["event"] == name) {
          nlohmann::json payload = events_[i]["payload"];
          events_.erase(events_.begin() + static_cast<long>(i));
          return payload;
        }
      }
      if (!read_line())
        return nullptr;
    }
  }

  // Closes the input, lets the program finish and answers its exit code.
  int finish() {
    if (to_child_ >= 0) {
      close(to_child_);
      to_child_ = -1;
    }
    if (pid_ > 0) {
      while (read_line()) {
      }
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (from_child_ >= 0) {
      close(from_child_);
      from_child_ = -1;
    }
    return exit_code_;
  }

 private:
  bool read_line() {
    while (true) {
      const std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        const nlohmann::json line = nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
        pending_.erase(0, end + 1);
        if (line.is_object() && line.contains("event"))
          events_.push_back(line);
        else if (line.is_object() && line.contains("id") && line["id"].is_number_integer())
          replies_[line["id"].get<int>()] = line;
        return true;
      }
      pollfd entry{from_child_, POLLIN, 0};
      if (from_child_ < 0 || poll(&entry, 1, 120'000) <= 0)
        return false;
      char buffer[4096];
      const ssize_t count = read(from_child_, buffer, sizeof buffer);
      if (count <= 0)
        return false;
      pending_.append(buffer, static_cast<std::size_t>(count));
    }
  }

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  int last_id_ = 0;
  int exit_code_ = -1;
  std::string pending_;
  std::map<int, nlohmann::json> replies_;
  std::vector<nlohmann::json> events_;
};

}  // namespace rovendal::test_support
