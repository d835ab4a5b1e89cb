#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace rovendal {

// Wakes whoever waits at the moment of wake_waiters(); the wake is not remembered, so a waiter
// that starts afterwards does not see it. (The Steam sign-in's cancel signal is one.)
class WakeSignal {
 public:
  // A waiter registered now; wait_until() answers true when wake_waiters() ran after this.
  class Waiter {
   public:
    // True when woken, false when `deadline` passed first.
    bool wait_until(std::chrono::steady_clock::time_point deadline) {
      std::unique_lock lock(signal_->mutex_);
      return signal_->changed_.wait_until(lock, deadline,
                                          [this] { return signal_->generation_ != generation_; });
    }
    bool woken() const {
      std::lock_guard lock(signal_->mutex_);
      return signal_->generation_ != generation_;
    }

   private:
    friend class WakeSignal;
    Waiter(WakeSignal* signal, std::uint64_t generation)
        : signal_(signal), generation_(generation) {}
    WakeSignal* signal_;
    std::uint64_t generation_;
  };

  Waiter waiter() {
    std::lock_guard lock(mutex_);
    return Waiter(this, generation_);
  }

  void wake_waiters() {
    std::lock_guard lock(mutex_);
    ++generation_;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t generation_ = 0;
};

}  // namespace rovendal
