#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace rovendal::window {

// The one ordered channel from any thread to the GLib main loop: tasks posted here run on the main
// thread, one after another, in the order they were posted. Command replies and page events both
// go through it, so an event emitted before a reply reaches the page before that reply.
class MainThreadQueue : public std::enable_shared_from_this<MainThreadQueue> {
 public:
  static std::shared_ptr<MainThreadQueue> create();

  // Any thread. After close() tasks are dropped.
  void post(std::function<void()> task);
  // Main thread. Drops what is pending and refuses what comes later.
  void close();

 private:
  MainThreadQueue() = default;
  static int run_pending(void* self);

  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace rovendal::window
