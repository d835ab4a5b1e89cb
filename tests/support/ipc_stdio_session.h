#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rovendal::test_support {

// The test build's real `rovendal-installer --ipc-stdio` as a child process, talked to line by
// line: calls go to its standard input, and its replies and events are read as they come. Every
// read is bounded, so a program that hangs fails the test instead of holding the run up. A program
// still running when the session goes is killed.
class IpcStdioSession {
 public:
  // Far above any normal answer: reaching it means the program hangs.
  static constexpr std::chrono::milliseconds kBound = std::chrono::minutes(2);

  // Starts the program with this process's environment changed by `environment` (an empty value
  // removes the variable). No display is passed on unless `environment` names one, so neither a
  // window nor the desktop's file manager can open.
  explicit IpcStdioSession(const std::map<std::string, std::string>& environment);
  ~IpcStdioSession();
  IpcStdioSession(const IpcStdioSession&) = delete;
  IpcStdioSession& operator=(const IpcStdioSession&) = delete;

  pid_t pid() const { return pid_; }

  // Writes `line` and a line feed as they are: a call, or anything a test wants refused.
  void send_line(const std::string& line);
  // Sends the call {"id":id,"cmd":command,"args":args}.
  void send(int id, const std::string& command,
            const nlohmann::json& args = nlohmann::json::object());
  // The same with the next id of the session's own (from 1001 up); answers that id.
  int send(const std::string& command, const nlohmann::json& args = nlohmann::json::object());

  // The reply line to `id` ({"id":..,"ok":..} or {"id":..,"err":..}); null when the output ended
  // without it, or when none came within `bound` (which fails the test).
  nlohmann::json reply(int id, std::chrono::milliseconds bound = kBound);
  // The first reply not yet taken, in the order the program wrote them; null as above.
  nlohmann::json next_reply(std::chrono::milliseconds bound = kBound);
  // Sends one call and answers its reply line; null as above.
  nlohmann::json call(const std::string& command,
                      const nlohmann::json& args = nlohmann::json::object(),
                      std::chrono::milliseconds bound = kBound);
  // The payload of the first event called `name` not yet taken; null as above.
  nlohmann::json next_event(const std::string& name, std::chrono::milliseconds bound = kBound);

  // Ends the input, reads the rest of the output and answers the exit code (128 + the signal's
  // number when a signal ended it); nothing when the program has not ended within `bound` (it is
  // killed then, and the test fails).
  std::optional<int> finish(std::chrono::milliseconds bound = kBound);

  // Every line of standard output read so far, as written, in order.
  const std::vector<std::string>& output_lines() const { return lines_; }
  // The replies read so far to calls with a number for an id, by id, taken or not.
  const std::map<int, nlohmann::json>& replies() const { return replies_by_id_; }
  // What the program has written on standard error so far.
  std::string standard_error() const;

 private:
  // Reads until one more whole line has come (true), the output ends, or `deadline` passes.
  bool read_line_before(std::chrono::steady_clock::time_point deadline);
  void take_line(const std::string& line);
  // Waits for lines until `found` answers a value; null at the end of output or the deadline.
  template <typename Find>
  nlohmann::json wait_for(Find found, std::chrono::milliseconds bound, const std::string& what);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int error_file_ = -1;  // standard error, in an unlinked file the child writes to
  bool output_ended_ = false;
  std::optional<int> exit_code_;
  int last_id_ = 1000;
  std::string pending_;
  std::vector<std::string> lines_;
  std::deque<nlohmann::json> replies_;  // not yet taken
  std::deque<nlohmann::json> events_;   // not yet taken
  std::map<int, nlohmann::json> replies_by_id_;
};

}  // namespace rovendal::test_support
