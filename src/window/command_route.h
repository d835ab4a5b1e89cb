#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace rovendal::window {

// A call of one of the program's commands ("get_settings").
struct ProgramCommand {
  std::string name;
};

// A call of a framework operation: "plugin:<module>|<operation>" ("plugin:window|show").
struct FrameworkOperation {
  std::string module;
  std::string operation;
};

// A request the command channel cannot take; `reason` is answered to the page.
struct UnroutableRequest {
  std::string reason;
};

using CommandRoute = std::variant<ProgramCommand, FrameworkOperation, UnroutableRequest>;

// Routes a POST to the command channel, "ipc://localhost/<name>" with the name URL-encoded.
CommandRoute route_command_request(std::string_view url);

}  // namespace rovendal::window
