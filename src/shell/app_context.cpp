/*
 * Builds the application context and hands its parts to the command bodies. create starts the
 * shared thread-pool runtime before the context exists, so a context never lives without one.
 * command_context gives out pointers into the context's own members, which stay valid only while
 * it lives.
 */
#include "shell/app_context.h"

#include <algorithm>
#include <thread>

#include "platform/url_opener.h"

namespace rovendal::shell {

Result<std::unique_ptr<AppContext>> AppContext::create(platform::Machine& machine,
                                                       services::StartupServices& services,
                                                       NetworkConfig network) {
  ThreadPoolRuntime::Options options;
  // hardware_concurrency may return 0 when the count is unknown; max keeps at least two workers,
  // so 0 or 1 gives 2 and 8 gives 8.
  options.workers = std::max(2u, std::thread::hardware_concurrency());
  options.blocking_limit = 64;
  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<ThreadPoolRuntime> runtime,
                            ThreadPoolRuntime::create(options));
  return std::unique_ptr<AppContext>(
      new AppContext(machine, services, std::move(network), std::move(runtime)));
}

CommandContext AppContext::command_context() {
  CommandContext context;
  context.machine = &machine_;
  context.network = &network_;
  context.tasks = runtime_.get();
  context.critical_sections = &critical_sections_;
  context.steam_sign_in = &steam_sign_in_;
  context.steam_sign_in_timings = steam::sign_in_timings(machine_.test_hooks());
  context.open_url = [](const std::string& url) { return platform::open_in_default_browser(url); };
  context.diagnostic_packages = &diagnostic_packages_;
  // Captures this, so the callback must not be called after the context is gone.
  context.set_startup_registration = [this](bool register_task) {
    return services_.set_startup_registration(register_task);
  };
  return context;
}

}  // namespace rovendal::shell
