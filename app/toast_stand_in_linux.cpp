#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "services/toast.h"
#include "toast_stand_in.h"

namespace rovendal::app {

namespace {

// libnotify, loaded when the first notification shows: the window-less modes start without the
// desktop's libraries, and most runs never show a notification.
class NotifyLibrary {
 public:
  // Null when the library or one of its functions is missing.
  static std::unique_ptr<NotifyLibrary> load() {
    void* handle = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
      return nullptr;
    auto library = std::unique_ptr<NotifyLibrary>(new NotifyLibrary(handle));
    return library->resolve() ? std::move(library) : nullptr;
  }
  ~NotifyLibrary() { dlclose(handle_); }
  NotifyLibrary(const NotifyLibrary&) = delete;
  NotifyLibrary& operator=(const NotifyLibrary&) = delete;

  // Shows a notification and does not wait for it; a failure is not seen, as on Windows.
  void show(const std::string& title, const std::string& message) {
    if (!is_initted_() && !init_("Rovendal"))
      return;
    void* notification = notification_new_(title.c_str(), message.c_str(), nullptr);
    if (notification == nullptr)
      return;
    void* error = nullptr;
    notification_show_(notification, &error);
    if (error != nullptr)
      error_free_(error);
    object_unref_(notification);
  }

 private:
  explicit NotifyLibrary(void* handle) : handle_(handle) {}

  template <typename Function>
  bool find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(handle_, name));
    return function != nullptr;
  }
  bool resolve() {
    return find(is_initted_, "notify_is_initted") && find(init_, "notify_init") &&
           find(notification_new_, "notify_notification_new") &&
           find(notification_show_, "notify_notification_show") &&
           find(object_unref_, "g_object_unref") && find(error_free_, "g_error_free");
  }

  void* handle_;
  int (*is_initted_)() = nullptr;
  int (*init_)(const char*) = nullptr;
  void* (*notification_new_)(const char*, const char*, const char*) = nullptr;
  int (*notification_show_)(void*, void**) = nullptr;
  void (*object_unref_)(void*) = nullptr;
  void (*error_free_)(void*) = nullptr;
};

class ToastStandIn final : public platform::StandInProgram,
                           public std::enable_shared_from_this<ToastStandIn> {
 public:
  explicit ToastStandIn(std::shared_ptr<platform::StandInProgram> fallback)
      : fallback_(std::move(fallback)) {}

  Result<platform::ProcessOutcome> run(const platform::StandInRun& run) override {
    std::optional<services::ToastTexts> texts =
        services::toast_texts_of(run.arguments, run.environment);
    if (!texts) {
      if (fallback_)
        return fallback_->run(run);
      return platform::ProcessOutcome{};
    }
    // Showing talks to the session bus; the caller never waits for it.
    std::thread([self = shared_from_this(), texts = std::move(*texts)] {
      self->show(texts);
    }).detach();
    return platform::ProcessOutcome{};
  }

 private:
  void show(const services::ToastTexts& texts) {
    std::lock_guard lock(mutex_);
    if (!library_)
      library_ = NotifyLibrary::load();
    if (library_)
      library_->show(texts.title, texts.message);
  }

  std::shared_ptr<platform::StandInProgram> fallback_;
  std::mutex mutex_;
  std::unique_ptr<NotifyLibrary> library_;  // loaded by the first notification
};

}  // namespace

std::shared_ptr<platform::StandInProgram> make_toast_stand_in(
    std::shared_ptr<platform::StandInProgram> fallback) {
  return std::make_shared<ToastStandIn>(std::move(fallback));
}

}  // namespace rovendal::app
