/*
 * Turns a command-channel URL into a route: the URL must split with the command scheme, host
 * localhost and no port, the decoded path after its slash is the name, and a name with the
 * framework prefix splits at its first bar into module and operation.
 */
#include "window/command_route.h"

#include <optional>

#include "window/page_address.h"

namespace rovendal::window {
namespace {

constexpr std::string_view kFrameworkPrefix = "plugin:";

CommandRoute route_framework_operation(std::string_view name) {
  std::string_view rest = name.substr(kFrameworkPrefix.size());
  std::size_t bar = rest.find('|');
  // Refuses an empty module or operation: "plugin:|show" has bar 0, and "plugin:window|" ends at
  // the bar.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) {
    return UnroutableRequest{"Malformed framework operation " + std::string(name)};
  }
  return FrameworkOperation{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

}  // namespace

CommandRoute route_command_request(std::string_view url) {
  std::optional<UrlParts> parts = split_url(url);
  if (!parts || parts->scheme != kCommandScheme || parts->host != "localhost" || parts->port) {
    return UnroutableRequest{"Not a command address: " + std::string(url)};
  }
  std::optional<std::string> name = percent_decode(std::string_view(parts->path).substr(1));
  if (!name || name->empty()) {
    return UnroutableRequest{"Missing or malformed command name in " + std::string(url)};
  }
  if (name->starts_with(kFrameworkPrefix))
    return route_framework_operation(*name);
  return ProgramCommand{std::move(*name)};
}

}  // namespace rovendal::window
