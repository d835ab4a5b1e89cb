/*
 * A window host for builds without a window: both the windowed start and the engine query return
 * an error, and the message box becomes one line on standard error.
 */
#include <cstdio>

#include "window_host.h"

namespace rovendal::app {

namespace {

class NoWindowHost final : public shell::WindowHost {
 public:
  Result<int> run(shell::AppContext&, const shell::WindowLaunch&) override {
    return Error("this build has no window");
  }
  Result<std::string> engine_version() override {
    return Error("this build has no browser engine");
  }
  void show_error_message_box(const std::string& text) override {
    std::fprintf(stderr, "Rovendal Manager: %s\n", text.c_str());
  }
};

}  // namespace

// Both arguments are ignored, since this host maps no paths and runs no script.
std::unique_ptr<shell::WindowHost> make_window_host(std::string, std::optional<std::string>) {
  return std::make_unique<NoWindowHost>();
}

}  // namespace rovendal::app
