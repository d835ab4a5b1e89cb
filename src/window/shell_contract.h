#pragma once

// The shell's command and control interfaces as the window host sees them. The shell owns them in
// shell/dispatcher.h; until that header exists this file declares the same shapes so the window
// host builds on its own.
#if __has_include("shell/dispatcher.h")
#include "shell/dispatcher.h"
#else
#include <functional>
#include <string>
#include <string_view>

namespace rovendal::shell {

// One command's answer: the reply (ok) or the rejection value, as JSON text.
struct CommandReply {
  bool ok = false;
  std::string json;
};
using ReplyCallback = std::function<void(CommandReply)>;

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

class Dispatcher {
 public:
  void dispatch(std::string command, std::string args_json, ReplyCallback reply) {
    reply({false, "\"Command " + command + " not found\""});
  }
};

class AppControl {
 public:
  virtual ~AppControl() = default;
  virtual void request_exit(int code) = 0;
  virtual void show_window() = 0;
};

}  // namespace rovendal::shell
#endif
