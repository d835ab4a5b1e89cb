/*
 * Opens an address by starting the browser program detached, with the address as its single
 * argument and this process's environment passed through. On failure the outer error text names
 * only the program, and the spawn error is attached as its cause.
 */
#include "platform/url_opener.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/host_spawn.h"

namespace rovendal::platform {

namespace {

std::vector<std::string> process_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  return entries;
}

// $BROWSER is used only when it is an absolute path. An unset, empty or relative value falls back
// to /usr/bin/xdg-open.
std::string browser_program() {
  const char* browser = std::getenv("BROWSER");
  if (browser != nullptr && browser[0] == '/')
    return browser;
  return "/usr/bin/xdg-open";
}

}  // namespace

Result<void> open_in_default_browser(const std::string& url) {
  HostCommand command;
  command.program = browser_program();
  command.arguments = {url};
  command.environment = process_environment();
  Result<void> started = spawn_host_detached(command);
  if (!started.ok()) {
    return Error("Could not start the default browser (" + command.program + ")")
        .caused_by(Error(started.error().text()));
  }
  return success();
}

}  // namespace rovendal::platform
