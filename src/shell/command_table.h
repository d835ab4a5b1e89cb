#pragma once

#include <span>
#include <string_view>

#include "shell/command_args.h"
#include "shell/command_context.h"
#include "shell/dispatcher.h"

namespace rovendal::shell {

enum class CommandRuns {
  at_once,  // in call order on the dispatcher's command thread
  as_task,  // as a task on the shared multi-threaded runtime
};

// One call as an adapter sees it.
struct CommandCall {
  std::string_view name;
  const CommandArgs& args;
  CommandContext& context;
  services::EventSink& events;
  AppControl& app;
};

// Reads the call's arguments in the table's order, runs the body and encodes its answer.
using CommandAdapter = CommandReply (*)(const CommandCall& call);

struct CommandEntry {
  std::string_view name;
  CommandRuns runs;
  CommandAdapter run;
};

// The 36 commands of the page.
std::span<const CommandEntry> command_table();

// The command whose name equals `name` byte for byte, or null.
const CommandEntry* find_command(std::string_view name);

}  // namespace rovendal::shell
