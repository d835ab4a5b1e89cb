#pragma once

// The real rovendal-installer --ipc-stdio as a child process that a test talks to line by line.

#include <sys/wait.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/child_process.h"

#include "diagnostics/diagnostic_machine.h"

namespace rovendal::diagnostics::testing {

// The program's environment for a machine: its root, only the test's own processes, and service
// addresses where nothing answers.
inline std::map<std::string, std::string> program_environment(const DiagnosticMachine& m) {
  return {{"ROVENDAL_MACHINE_ROOT", m.root()},
          test_support::own_processes_only(),
          {"ROVENDAL_RELEASE_SERVICE_URL", "https://127.0.0.1:1"},
          {"ROVENDAL_FILE_STORE_URL", "https://127.0.0.1:1"},
          {"ROVENDAL_RELEASE_STORE_URL", "https://127.0.0.1:1"}};
}

class InstallerSession {
 public:
  explicit InstallerSession(std::map<std::string, std::string> environment)
      : child_(ROVENDAL_INSTALLER_PATH, {"--ipc-stdio"}, without_display(std::move(environment))) {}

  void send(int id, const std::string& command, const nlohmann::json& args) {
    child_.send(nlohmann::json{{"id", id}, {"cmd", command}, {"args", args}}.dump());
  }

  // The next reply line (events are passed over); null at the end of the output.
  nlohmann::json next_reply() {
    while (true) {
      if (std::optional<nlohmann::json> reply = as_reply(child_.read_line()))
        return *reply;
    }
  }

  // Sends one command and answers its reply.
  nlohmann::json call(const std::string& command,
                      const nlohmann::json& args = nlohmann::json::object()) {
    send(++last_id_, command, args);
    return next_reply();
  }

  // The next reply, or nothing when none came within `limit`.
  std::optional<nlohmann::json> next_reply_within(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      std::optional<std::string> line = child_.read_line_within(left);
      if (!line)
        return std::nullopt;
      if (std::optional<nlohmann::json> reply = as_reply(*line))
        return reply;
    }
  }

  // Sends one command and answers its reply, or nothing when none came within `limit`.
  std::optional<nlohmann::json> call_within(std::chrono::milliseconds limit,
                                            const std::string& command,
                                            const nlohmann::json& args = nlohmann::json::object()) {
    send(++last_id_, command, args);
    return next_reply_within(limit);
  }

  // Ends the input and answers the exit code, or nothing when the program has not ended within
  // `limit` (it is killed when the session goes).
  std::optional<int> finish_within(std::chrono::milliseconds limit) {
    child_.close_input();
    const std::optional<int> status = child_.wait_within(limit);
    if (!status)
      return std::nullopt;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

  // Ends the input and answers the exit code.
  int finish() {
    child_.close_input();
    const int status = child_.wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // An output line as a reply (null for the end of the output), or nothing for an event.
  static std::optional<nlohmann::json> as_reply(const std::string& line) {
    if (line.empty())
      return nlohmann::json(nullptr);
    nlohmann::json reply = nlohmann::json::parse(line, nullptr, false);
    if (reply.is_object() && reply.contains("event"))
      return std::nullopt;
    return reply;
  }

  // Explorer's stand-in opens a real file manager only when there is a display.
  static std::map<std::string, std::string> without_display(
      std::map<std::string, std::string> environment) {
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    return environment;
  }

  test_support::ChildProcess child_;
  int last_id_ = 1000;
};

}  // namespace rovendal::diagnostics::testing
