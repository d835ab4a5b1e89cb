#include <libnotify/notify.h>

#include <mutex>
#include <thread>

#include "services/toast.h"
#include "toast_stand_in.h"

namespace rovendal::app {

namespace {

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
    if (!notify_is_initted() && !notify_init("Rovendal"))
      return;
    NotifyNotification* notification =
        notify_notification_new(texts.title.c_str(), texts.message.c_str(), nullptr);
    GError* error = nullptr;
    notify_notification_show(notification, &error);  // a failure is not seen, as on Windows
    if (error != nullptr)
      g_error_free(error);
    g_object_unref(notification);
  }

  std::shared_ptr<platform::StandInProgram> fallback_;
  std::mutex mutex_;
};

}  // namespace

std::shared_ptr<platform::StandInProgram> make_toast_stand_in(
    std::shared_ptr<platform::StandInProgram> fallback) {
  return std::make_shared<ToastStandIn>(std::move(fallback));
}

}  // namespace rovendal::app
