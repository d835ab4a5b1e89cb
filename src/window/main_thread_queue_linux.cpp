#include "window/main_thread_queue.h"

#include <glib.h>

namespace rovendal::window {

std::shared_ptr<MainThreadQueue> MainThreadQueue::create() {
  return std::shared_ptr<MainThreadQueue>(new MainThreadQueue());
}

void MainThreadQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_)
    return;
  pending_.push_back(std::move(task));
  if (scheduled_)
    return;
  scheduled_ = true;
  // The idle source keeps the queue alive until it has run.
  auto* keep_alive = new std::shared_ptr<MainThreadQueue>(shared_from_this());
  g_idle_add_full(G_PRIORITY_DEFAULT, &MainThreadQueue::run_pending, keep_alive, [](gpointer data) {
    delete static_cast<std::shared_ptr<MainThreadQueue>*>(data);
  });
}

void MainThreadQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  pending_.clear();
}

int MainThreadQueue::run_pending(void* data) {
  MainThreadQueue& queue = **static_cast<std::shared_ptr<MainThreadQueue>*>(data);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue.mutex_);
    batch.swap(queue.pending_);
    queue.scheduled_ = false;
  }
  // Tasks posted while this batch runs wait for the next round, behind this one.
  for (std::function<void()>& task : batch) {
    {
      std::lock_guard lock(queue.mutex_);
      if (queue.closed_)
        break;
    }
    task();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace rovendal::window
