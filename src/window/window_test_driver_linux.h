#pragma once

// Test builds only: drives the real window from a script so an Xvfb test can check it end to end.
//
// The window test script hook names a file with one step per line (blank lines and lines starting
// with "#" are skipped). The steps run in order once the page has loaded; each prints one line
// "window-test: ..." on standard output. A failed step prints "window-test: failed ..." and ends
// the program with exit code 3.
//
//   rendered                  waits until the page has rendered into its "#root" element
//   window                    prints the window's title, inner size, visibility and resizability
//   command NAME [ARGS]       posts NAME with the JSON ARGS (default {}) from the page through the
//                             command channel; prints the HTTP status and the body
//   csp                       checks that the page may not fetch a foreign address
//   screenshot PATH           waits until no transition or animation that has an end is running,
//                             then saves the visible page as PNG at PATH
//   close                     closes the window as its close button would; prints whether it is
//                             visible and whether it still exists
//   toggle                    activates the tray menu's "Show/Hide Rovendal Manager"
//   quit                      activates the tray menu's "Quit Rovendal"

#include <memory>
#include <string>
#include <vector>

#include "window/main_window_linux.h"
#include "window/tray_icon_linux.h"

namespace rovendal::window {

class WindowTestDriver {
 public:
  // Runs the steps of the file `script` once the page has loaded.
  static std::unique_ptr<WindowTestDriver> start(const std::string& script, MainWindow& window,
                                                 TrayIcon& tray, shell::AppControl& control);

 private:
  WindowTestDriver(MainWindow& window, TrayIcon& tray, shell::AppControl& control,
                   std::vector<std::string> steps);
  void next();
  void fail(const std::string& step, const std::string& why);
  void run_script(const std::string& step, const char* body, GVariant* arguments,
                  void (*report)(WindowTestDriver&, const std::string& step, const std::string&));
  void take_screenshot(const std::string& step, const std::string& path);
  void close_window(const std::string& step);
  void report_visibility_later(std::string what);

  MainWindow& window_;
  TrayIcon& tray_;
  shell::AppControl& control_;
  std::vector<std::string> steps_;
  std::size_t next_step_ = 0;
  bool started_ = false;
  std::string pending_report_;
  GtkWindow* closed_window_ = nullptr;  // weak: null once the window is destroyed
};

}  // namespace rovendal::window
