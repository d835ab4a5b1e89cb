/*
 * Runs the dispatcher over line-delimited JSON. run_ipc_stdio reads requests from the input
 * stream, and read_call turns each one into an id, a command name and argument text. The
 * dispatcher runs the command and answers through a callback that hands the reply to LineWriter.
 * LineWriter is both the event sink and the answer writer, so events and answers share one mutex
 * and reach the output as whole lines. StdioAppControl flushes that same writer before ending the
 * process. At the end of the input the loop waits for every dispatched call, then flushes and
 * returns 0.
 */
#include "shell/ipc_stdio.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/dispatcher.h"

namespace rovendal::shell {

namespace {

std::string json_text(const nlohmann::json& value) {
  // An indent of -1 gives compact one-line text, and the replace handler substitutes invalid UTF-8
  // instead of throwing, so no answer or event line can break on bad bytes.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Writes whole lines, one at a time, in the order they are handed in.
class LineWriter final : public services::EventSink {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}

  void emit(std::string_view event, std::string payload_json) override {
    write("{\"event\":" + json_text(std::string(event)) + ",\"payload\":" + payload_json + "}");
  }

  void answer(const std::string& id_json, const CommandReply& reply) {
    write("{\"id\":" + id_json + (reply.ok ? ",\"ok\":" : ",\"err\":") + reply.json + "}");
  }

  void flush() {
    std::lock_guard lock(mutex_);
    out_.flush();
  }

 private:
  void write(const std::string& line) {
    std::lock_guard lock(mutex_);
    out_ << line << '\n';
    // Flushing after every line lets a reader act on each answer or event as soon as it is
    // written.
    out_.flush();
  }

  std::mutex mutex_;
  std::ostream& out_;
};

// Without a window there is nothing to show; an exit ends the process once no all-or-nothing
// replacement or finalisation runs.
class StdioAppControl final : public AppControl {
 public:
  StdioAppControl(CriticalSections& critical_sections, LineWriter& writer)
      : critical_sections_(critical_sections), writer_(writer) {}

  void request_exit(int code) override {
    critical_sections_.close_and_wait();
    writer_.flush();
    // _Exit runs no destructors or atexit handlers, so the flush just before it is the only thing
    // that gets buffered lines out.
    std::_Exit(code);  // other threads are not joined, as with the window
  }
  void show_window() override {}

 private:
  CriticalSections& critical_sections_;
  LineWriter& writer_;
};

struct Call {
  std::string id_json = "null";
  std::string command;
  std::string args_json = "{}";
};

// Reads one input line; the error is the answer's text.
Result<Call> read_call(const std::string& line, std::string& id_json) {
  nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    return Error("invalid request line: expected a JSON object");
  }
  Call call;
  if (auto id = request.find("id"); id != request.end())
    call.id_json = json_text(*id);
  // The id is handed back before "cmd" is checked, so the error answer for a bad or missing "cmd"
  // still carries the caller's id.
  id_json = call.id_json;
  auto command = request.find("cmd");
  if (command == request.end() || !command->is_string()) {
    return Error("invalid request line: \"cmd\" must be a string");
  }
  call.command = command->get<std::string>();
  if (auto args = request.find("args"); args != request.end())
    call.args_json = json_text(*args);
  return call;
}

}  // namespace

int run_ipc_stdio(AppContext& app, std::istream& in, std::ostream& out) {
  LineWriter writer(out);
  StdioAppControl control(app.critical_sections(), writer);
  Dispatcher dispatcher(app.command_context(), writer, control);

  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos)
      continue;
    std::string id_json = "null";
    Result<Call> call = read_call(line, id_json);
    if (!call.ok()) {
      writer.answer(id_json, CommandReply{false, json_text(call.error().text())});
      continue;
    }
    std::string id = call->id_json;
    dispatcher.dispatch(std::move(call->command), std::move(call->args_json),
                        [&writer, id](CommandReply reply) { writer.answer(id, reply); });
  }
  // The writer, control and dispatcher are locals the callbacks refer to, so they must stay alive
  // until the last reply has been written.
  dispatcher.wait_until_idle();
  writer.flush();
  return 0;
}

}  // namespace rovendal::shell
