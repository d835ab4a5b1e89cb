/*
 * Runs the GTK window on Linux and lets other threads reach it through one shared State. Events,
 * show, hide and exit requests from any thread are posted to the main-thread queue. They touch the
 * window only when the queued task runs there, and they find a null window pointer before it is
 * set or after it is cleared. run_app_window builds the window and the tray, calls the setup hook,
 * starts the optional test driver, then runs the main loop. After a setup failure or the end of
 * the loop, it closes the queue and clears the window pointer.
 */
#include "window/app_window.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "base/test_hooks.h"
#include "platform/machine.h"
#include "window/embedded_asset.h"
#include "window/host_defaults.h"
#include "window/main_thread_queue.h"
#include "window/main_window_linux.h"
#include "window/tray_icon_linux.h"
#include "window/window_test_driver_linux.h"

namespace rovendal::window {

// Shared by the session's objects, the threads that post to the window and the main loop.
struct WindowSession::State {
  std::shared_ptr<MainThreadQueue> queue = MainThreadQueue::create();
  std::function<void()> wait_for_critical_sections;
  // The first request_exit sets this; later calls see true and return at once.
  std::atomic<bool> exit_requested{false};
  // Main thread only.
  MainWindow* window = nullptr;
  GMainLoop* loop = nullptr;
  // The exit task sets this on the main thread. If it is already set when run_app_window reaches
  // the loop, the loop is skipped.
  std::optional<int> exit_code;
};

class WindowSession::Events : public services::EventSink {
 public:
  explicit Events(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void emit(std::string_view event, std::string payload_json) override {
    state_->queue->post(
        [state = state_, event = std::string(event), payload = std::move(payload_json)] {
          // The check runs on the main thread, so an event posted while no window is set is
          // dropped.
          if (state->window != nullptr)
            state->window->deliver_event(event, payload);
        });
  }

 private:
  std::shared_ptr<State> state_;
};

class WindowSession::Control : public shell::AppControl {
 public:
  explicit Control(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void request_exit(int code) override {
    if (state_->exit_requested.exchange(true))
      return;
    // The wait may be long (a replacement finishing); the window stays live meanwhile. The thread
    // is not joined: the process ends right after the loop does.
    std::thread([state = state_, code] {
      if (state->wait_for_critical_sections)
        state->wait_for_critical_sections();
      // The code and the quit are posted so they run on the main thread after everything queued
      // earlier. With no loop yet, only the code is stored.
      state->queue->post([state, code] {
        state->exit_code = code;
        if (state->loop != nullptr)
          g_main_loop_quit(state->loop);
      });
    }).detach();
  }

  void show_window() override {
    state_->queue->post([state = state_] {
      if (state->window == nullptr)
        return;
      state->window->show_window();
      state->window->focus_window();
    });
  }

 private:
  std::shared_ptr<State> state_;
};

WindowSession::WindowSession(std::function<void()> wait_for_critical_sections)
    : state_(std::make_shared<State>()),
      events_(std::make_unique<Events>(state_)),
      control_(std::make_unique<Control>(state_)) {
  // The Events and Control objects created above hold the same State, so they see this callback
  // too.
  state_->wait_for_critical_sections = std::move(wait_for_critical_sections);
}

WindowSession::~WindowSession() = default;

services::EventSink& WindowSession::events() {
  return *events_;
}

shell::AppControl& WindowSession::control() {
  return *control_;
}

void WindowSession::hide_window() {
  state_->queue->post([state = state_] {
    if (state->window != nullptr)
      state->window->hide();
  });
}

namespace {

// The tray needs the icon as a file; it is rewritten at every start.
std::string write_tray_icon_file(const std::string& browser_data_dir) {
  // Without a browser data folder, the icon goes under the user cache directory.
  std::string folder = browser_data_dir.empty()
                           ? std::string(g_get_user_cache_dir()) + "/rovendal-manager"
                           : browser_data_dir;
  g_mkdir_with_parents(folder.c_str(), 0700);
  std::string file = folder + "/tray-icon.png";
  std::span<const unsigned char> png = window_icon_png();
  if (!g_file_set_contents(file.c_str(), reinterpret_cast<const char*>(png.data()),
                           static_cast<gssize>(png.size()), nullptr)) {
    // An empty path is returned when the write fails; the tray is still created with it.
    return "";
  }
  return file;
}

}  // namespace

Result<int> run_app_window(WindowSession& session, const WindowStartOptions& options,
                           shell::Dispatcher& dispatcher, const SetupHook& setup) {
  // Without a display this fails before any session state is touched.
  if (!gtk_init_check(nullptr, nullptr))
    return Error("no display is available for the window");
  WindowSession::State& state = *session.state_;

  std::string machine_root =
      options.machine_root.empty() ? platform::default_machine_root() : options.machine_root;
  MainWindow::Config config{
      options.browser_data_dir, options.developer_tools,
      with_default_host_services(options.host, machine_root), state.queue,
      [&dispatcher](std::string name, std::string args, shell::ReplyCallback reply) {
        dispatcher.dispatch(std::move(name), std::move(args), std::move(reply));
      }};
  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<MainWindow> window,
                            MainWindow::create(std::move(config)));
  // Setting the pointer before setup lets tasks posted during setup find the window.
  state.window = window.get();
  window->open();

  shell::AppControl& control = session.control();
  MainWindow* main_window = window.get();
  // The tray's quit action asks for exit code 0; the other action toggles the window. The tray is
  // a local, so it exists only while run_app_window runs.
  TrayIcon tray(write_tray_icon_file(options.browser_data_dir),
                TrayIcon::Actions{[&control] { control.request_exit(0); },
                                  [main_window] { main_window->toggle_visibility(); }});

  // With no setup hook, this counts as success.
  if (Result<void> set_up = setup ? setup(session) : success(); !set_up.ok()) {
    std::fprintf(stderr, "Rovendal Manager could not start: %s\n",
                 set_up.error().full_text().c_str());
    state.queue->close();
    // Clearing the pointer before the window is destroyed on return keeps tasks that still run
    // from reaching it.
    state.window = nullptr;
    return 1;
  }

  std::unique_ptr<WindowTestDriver> test_driver;
  if constexpr (kTestBuild) {
    if (options.test_script)
      test_driver = WindowTestDriver::start(*options.test_script, *main_window, tray, control);
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  state.loop = loop;
  // If the exit task has already run and set exit_code, the loop is not entered.
  if (!state.exit_code)
    g_main_loop_run(loop);
  state.loop = nullptr;
  g_main_loop_unref(loop);

  state.queue->close();
  state.window = nullptr;
  // The result is 0 when the loop ended without a stored exit code.
  return state.exit_code.value_or(0);
}

}  // namespace rovendal::window
