#pragma once

// The windowed start: the window "main" with the embedded page, the tray icon, and the objects
// through which the rest of the program reaches them from any thread.
//
// Typical use from the process entry:
//
//   window::WindowSession session(/*wait_for_critical_sections=*/[&] { guard.wait_idle(); });
//   shell::Dispatcher dispatcher(..., session.events(), session.control());
//   window::WindowStartOptions options{.browser_data_dir = data_dir};
//   auto code = window::run_app_window(session, options, dispatcher, [&](window::WindowSession& s)
//   {
//     if (start_minimised) s.hide_window();
//     return success();
//   });
//   if (!code.ok()) { /* start failure: note, error log, window::show_start_failure_dialog */ }
//   std::_Exit(*code);  // other threads are not joined

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "shell/dispatcher.h"

namespace rovendal::window {

// What the framework operations of the page need from the rest of the program. Every member may
// be left empty; the window host then uses its own default (named on each member).
struct HostServices {
  // The Windows path of a host path that a file dialog answered. Default: the emulated machine's
  // mapping (drives under the machine root, everything else on Z:).
  std::function<std::string(const std::string& host_path)> windows_path_of;
  // The host path of a Windows path (a dialog's default place); nothing when it has none.
  std::function<std::optional<std::string>(const std::string& windows_path)> host_path_of;
  // The user's Desktop folder as a Windows path. Default: the emulated machine's known folder.
  std::function<Result<std::string>()> desktop_folder;
  // Opens an https address in the default browser. Default: the desktop's URI handler.
  std::function<Result<void>(const std::string& url)> open_in_browser;
};

struct WindowStartOptions {
  // Host folder for the browser engine's data; its cache goes to the "cache" folder inside.
  // Empty: the engine's defaults.
  std::string browser_data_dir;
  // Host folder of the emulated machine, for the default path mapping (empty: no drive mapping,
  // every host path shows on Z:).
  std::string machine_root;
  // Developer tools of the browser engine; never set by release builds.
  bool developer_tools = false;
  // Test builds: a file of steps that drive the window once the page has loaded
  // (window_test_driver_linux.h).
  std::optional<std::string> test_script;
  HostServices host;
};

// The window's side of the program that lives longer than the window: events to the page and
// control of the application. Create it before the dispatcher and keep it until the process ends.
// events() and control() may be used from any thread at any time; what they ask of the window
// runs on the GTK main thread, in the order asked, after the replies and events posted before.
class WindowSession {
 public:
  // `wait_for_critical_sections` blocks until no all-or-nothing replacement or finalisation is
  // running; request_exit() calls it (off the main thread) before ending the main loop.
  explicit WindowSession(std::function<void()> wait_for_critical_sections);
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Delivers events to the page of the window "main" (window.__rovendalEmit(name, payload)).
  // Events emitted while no page is loaded are dropped.
  services::EventSink& events();
  // request_exit(code): waits for critical sections, then ends the main loop; run_app_window
  // returns `code`. The first request wins. show_window(): shows and focuses the window.
  shell::AppControl& control();

  // Hides the window "main" (the tray brings it back). Any thread.
  void hide_window();

  struct State;  // shared with the main loop; see app_window_linux.cpp

 private:
  friend Result<int> run_app_window(WindowSession&, const WindowStartOptions&, shell::Dispatcher&,
                                    const std::function<Result<void>(WindowSession&)>&);

  class Events;
  class Control;
  std::shared_ptr<State> state_;
  std::unique_ptr<Events> events_;
  std::unique_ptr<Control> control_;
};

// Called once on the main thread after the window "main" and the tray icon exist, before the main
// loop handles its first event. An error ends the start: run_app_window returns exit code 1
// after writing the error to standard error.
using SetupHook = std::function<Result<void>(WindowSession&)>;

// Creates the window "main" (1000 x 650 logical pixels, centred, fixed size, close button only,
// title "Rovendal Manager", the brand icon) showing the embedded page, creates the tray icon, calls
// `setup`, and runs the GTK main loop until control().request_exit(). Commands of the page go to
// `dispatcher`; framework operations ("plugin:...") are answered here under the window's grant.
// Main thread only, once per process. An error means the window could not be built (no display,
// no browser engine); the value is the exit code asked for.
Result<int> run_app_window(WindowSession& session, const WindowStartOptions& options,
                           shell::Dispatcher& dispatcher, const SetupHook& setup);

// Shows a modal error message box captioned "Rovendal Manager" with `text` and returns when the
// user closes it. Used when the window cannot be built; needs no window and no main loop. Writes
// the text to standard error instead when there is no display, and prints it as a window test's
// step line at once in a scripted window test (`scripted_test`), which no person answers.
void show_start_failure_dialog(const std::string& text, bool scripted_test);

}  // namespace rovendal::window
