#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "window_host.h"

namespace rovendal::app {

namespace {

constexpr const char* kModuleName = "rovendal-window-host.so";
constexpr const char* kFactoryName = "rovendal_make_gtk_window_host";

// The window test script is null when there is none.
using Factory = shell::WindowHost* (*)(const char* machine_root, const char* window_test_script);

// The module beside the running program.
std::string module_path() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(kModuleName) : (program.parent_path() / kModuleName).string();
}

// The GTK/WebKitGTK window host, in a module of its own that is loaded the first time the window
// (or the start-failure message box) is needed, so the window-less modes start without the
// window's libraries. The module stays loaded until the process ends.
class LoadedWindowHost final : public shell::WindowHost {
 public:
  LoadedWindowHost(std::string machine_root, std::optional<std::string> window_test_script)
      : machine_root_(std::move(machine_root)),
        window_test_script_(std::move(window_test_script)) {}

  Result<int> run(shell::AppContext& app, const shell::WindowLaunch& launch) override {
    ROVENDAL_ASSIGN_OR_RETURN(shell::WindowHost * host, loaded());
    return host->run(app, launch);
  }

  Result<std::string> engine_version() override {
    ROVENDAL_ASSIGN_OR_RETURN(shell::WindowHost * host, loaded());
    return host->engine_version();
  }

  void show_error_message_box(const std::string& text) override {
    Result<shell::WindowHost*> host = loaded();
    if (host.ok()) {
      (*host)->show_error_message_box(text);
      return;
    }
    std::fprintf(stderr, "Rovendal Manager: %s\n", text.c_str());
  }

 private:
  Result<shell::WindowHost*> loaded() {
    std::lock_guard lock(mutex_);
    if (host_)
      return host_.get();
    const std::string path = module_path();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
      return Error("The window module could not be loaded: " + std::string(dlerror()));
    auto factory = reinterpret_cast<Factory>(dlsym(module, kFactoryName));
    if (factory == nullptr)
      return Error("The window module has no window host: " + path);
    host_.reset(factory(machine_root_.c_str(),
                        window_test_script_ ? window_test_script_->c_str() : nullptr));
    return host_.get();
  }

  std::string machine_root_;
  std::optional<std::string> window_test_script_;
  std::mutex mutex_;
  std::unique_ptr<shell::WindowHost> host_;
};

}  // namespace

std::unique_ptr<shell::WindowHost> make_window_host(std::string machine_root,
                                                    std::optional<std::string> window_test_script) {
  return std::make_unique<LoadedWindowHost>(std::move(machine_root), std::move(window_test_script));
}

}  // namespace rovendal::app
