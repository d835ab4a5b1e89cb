/*
 * Implements CriticalSections with one mutex and one condition variable. enter counts a scope per
 * thread and overall, and leave undoes both and wakes every waiter. close_and_wait sets the
 * closing flag, then blocks until the running count reaches zero.
 */
#include "base/critical_sections.h"

namespace rovendal {

CriticalSections::Scope CriticalSections::enter() {
  std::unique_lock lock(mutex_);
  const std::thread::id self = std::this_thread::get_id();
  auto held = depth_by_thread_.find(self);
  // Only a thread's outermost entry waits on closing_. A nested entry goes on, because its
  // thread's outer scope already counts in running_, and close_and_wait would otherwise wait on it
  // forever.
  if (held == depth_by_thread_.end() || held->second == 0) {
    // Parked for good once the exit has begun: the process ends while this thread waits.
    changed_.wait(lock, [this] { return !closing_; });
  }
  ++depth_by_thread_[self];
  ++running_;
  return Scope(this, self);
}

void CriticalSections::leave(std::thread::id thread) {
  std::lock_guard lock(mutex_);
  auto held = depth_by_thread_.find(thread);
  if (held != depth_by_thread_.end() && --held->second == 0)
    depth_by_thread_.erase(held);
  --running_;
  changed_.notify_all();
}

void CriticalSections::close_and_wait() {
  std::unique_lock lock(mutex_);
  closing_ = true;
  changed_.wait(lock, [this] { return running_ == 0; });
}

bool CriticalSections::closing() const {
  std::lock_guard lock(mutex_);
  return closing_;
}

std::size_t CriticalSections::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

}  // namespace rovendal
