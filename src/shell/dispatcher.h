#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "services/event_sink.h"
#include "shell/command_context.h"

namespace rovendal::shell {

// One command's answer: the reply (ok) or the rejection value, as compact JSON text.
struct CommandReply {
  bool ok = false;
  std::string json;
};
using ReplyCallback = std::function<void(CommandReply)>;

using services::EventSink;

// What commands may ask of the application itself.
class AppControl {
 public:
  virtual ~AppControl() = default;
  // Ends the process with `code` once no critical section runs (tray "quit", installer hand-over).
  virtual void request_exit(int code) = 0;
  virtual void show_window() = 0;
};

class SerialCommandThread;

// The page's 36 named commands: reads each call's arguments, runs its body and answers exactly
// once.
//
// Commands that run "at once" run one after another, in call order, on one command thread of
// their own, so a long one (a rollback, an uninstall) never freezes the window; the task commands
// run on the shared task runtime. A command emits its events through the EventSink before it
// replies, on the same thread, so a host that delivers both through one ordered channel keeps them
// in order.
class Dispatcher {
 public:
  Dispatcher(CommandContext context, services::EventSink& events, AppControl& app);
  // Finishes the commands in flight, then stops the command thread.
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Thread-safe. `args_json` is the call's argument value as JSON text; text that is not JSON is
  // taken as a raw-bytes payload. `reply` is called exactly once, on any thread.
  void dispatch(std::string command, std::string args_json, ReplyCallback reply);

  // Waits until every command dispatched so far has replied.
  void wait_until_idle();

 private:
  void begin_call();
  void end_call();

  CommandContext context_;
  services::EventSink& events_;
  AppControl& app_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t in_flight_ = 0;
  std::unique_ptr<SerialCommandThread> command_thread_;
};

}  // namespace rovendal::shell
