#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include "shell/dispatcher.h"
#include "window/app_window.h"
#include "window_host.h"

namespace rovendal::app {

class GtkWindowHost final : public shell::WindowHost {
 public:
  GtkWindowHost(std::string machine_root, std::optional<std::string> window_test_script)
      : machine_root_(std::move(machine_root)),
        window_test_script_(std::move(window_test_script)) {}

  Result<int> run(shell::AppContext& app, const shell::WindowLaunch& launch) override {
    // The session and the dispatcher stay alive until the process ends: commands and tasks may
    // still be running when the event loop returns, and the process ends without waiting for them.
    auto* session = new window::WindowSession([&app] { app.critical_sections().close_and_wait(); });
    auto* dispatcher =
        new shell::Dispatcher(app.command_context(), session->events(), session->control());

    window::WindowStartOptions options;
    options.browser_data_dir = browser_profile_host_folder(machine_root_, launch.data_choice);
    options.machine_root = machine_root_;
    options.test_script = window_test_script_;
    const shell::StartFlags flags = launch.flags;
    return window::run_app_window(*session, options, *dispatcher,
                                  [&app, flags](window::WindowSession& started) -> Result<void> {
                                    shell::setup_app(app, flags,
                                                     [&started] { started.hide_window(); });
                                    return success();
                                  });
  }

  Result<std::string> engine_version() override {
    return fmt::format("WebKitGTK {}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                       webkit_get_micro_version());
  }

  void show_error_message_box(const std::string& text) override {
    window::show_start_failure_dialog(text, window_test_script_.has_value());
  }

 private:
  std::string machine_root_;
  std::optional<std::string> window_test_script_;
};

}  // namespace rovendal::app

// The module's one entry point, looked up by the program when it first needs the window.
extern "C" __attribute__((visibility("default"))) rovendal::shell::WindowHost*
rovendal_make_gtk_window_host(const char* machine_root, const char* window_test_script) {
  return new rovendal::app::GtkWindowHost(
      machine_root,
      window_test_script ? std::optional<std::string>(window_test_script) : std::nullopt);
}
