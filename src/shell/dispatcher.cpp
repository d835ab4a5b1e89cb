#include "shell/dispatcher.h"

#include <atomic>

#include "base/tasks.h"
#include "shell/command_reply.h"
#include "shell/command_table.h"
#include "shell/serial_command_thread.h"

namespace rovendal::shell {

namespace {

CommandReply run_body(const CommandEntry& entry, const std::string& args_json,
                      CommandContext& context, services::EventSink& events, AppControl& app) {
  CommandArgs args = CommandArgs::parse(entry.name, args_json);
  return entry.run(CommandCall{entry.name, args, context, events, app});
}

// "command {name} panicked with message \"...\"": an exception that escaped an "at once" body.
std::string command_panicked_text(std::string_view name, const Error& boundary_failure) {
  // The boundary names a task; the command thread is no task, so say which command it was.
  std::string text = boundary_failure.text();
  const std::string task_prefix = "task 0";
  if (text.rfind(task_prefix, 0) == 0)
    text.replace(0, task_prefix.size(), "command " + std::string(name));
  return text;
}

}  // namespace

Dispatcher::Dispatcher(CommandContext context, services::EventSink& events, AppControl& app)
    : context_(std::move(context)),
      events_(events),
      app_(app),
      command_thread_(std::make_unique<SerialCommandThread>()) {}

Dispatcher::~Dispatcher() {
  wait_until_idle();
  command_thread_.reset();
}

void Dispatcher::begin_call() {
  std::lock_guard lock(mutex_);
  ++in_flight_;
}

void Dispatcher::end_call() {
  std::lock_guard lock(mutex_);
  if (--in_flight_ == 0)
    idle_.notify_all();
}

void Dispatcher::wait_until_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return in_flight_ == 0; });
}

void Dispatcher::dispatch(std::string command, std::string args_json, ReplyCallback reply) {
  const CommandEntry* entry = find_command(command);
  if (entry == nullptr) {
    reply(reject_text("Command " + command + " not found"));
    return;
  }
  begin_call();
  // The reply is counted as delivered once the callback has returned.
  ReplyCallback counted = [this, reply = std::move(reply)](CommandReply answer) {
    reply(std::move(answer));
    end_call();
  };
  if (entry->runs == CommandRuns::as_task && context_.tasks != nullptr) {
    // The body answers, or else the task boundary does with the task-failure text; never both.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto answer_once = [answered, counted](CommandReply answer) {
      if (!answered->exchange(true))
        counted(std::move(answer));
    };
    context_.tasks->spawn(
        [this, entry, args = std::move(args_json), answer_once] {
          answer_once(run_body(*entry, args, context_, events_, app_));
        },
        [answer_once](Error failure) { answer_once(reject_text(failure.text())); });
    return;
  }
  command_thread_->post([this, entry, args = std::move(args_json), counted] {
    CommandReply answer;
    Result<void> ran =
        run_at_task_boundary(0, [&] { answer = run_body(*entry, args, context_, events_, app_); });
    if (!ran.ok())
      answer = reject_text(command_panicked_text(entry->name, ran.error()));
    counted(std::move(answer));
  });
}

}  // namespace rovendal::shell
