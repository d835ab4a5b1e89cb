#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>

namespace rovendal {

// Work that must never be cut in half by the program's own exit: an all-or-nothing replacement of
// installed files, a finalisation. Whoever does such work holds a Scope for its whole run; the
// exit path (tray "quit", installer hand-over) calls close_and_wait(), which lets running scopes
// finish and keeps new ones from starting, so the process ends between two such steps.
//
// One object per process, owned by the application context and handed to whoever needs it.
class CriticalSections {
 public:
  class Scope {
   public:
    Scope(Scope&& other) noexcept : owner_(other.owner_), thread_(other.thread_) {
      other.owner_ = nullptr;
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Scope& operator=(Scope&&) = delete;
    ~Scope() {
      if (owner_ != nullptr)
        owner_->leave(thread_);
    }

   private:
    friend class CriticalSections;
    Scope(CriticalSections* owner, std::thread::id thread) : owner_(owner), thread_(thread) {}
    CriticalSections* owner_;
    std::thread::id thread_;  // the thread that entered, even when the scope ends elsewhere
  };

  // Enters a critical section. Once the exit has begun, a thread that holds no scope yet waits
  // here until the process ends; a thread that already holds one (a nested step) goes on.
  Scope enter();

  // Keeps new sections from starting and waits until every running one has ended.
  void close_and_wait();
  // Whether the exit has begun (close_and_wait was called).
  bool closing() const;

  std::size_t running() const;

 private:
  void leave(std::thread::id thread);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::thread::id, std::size_t> depth_by_thread_;
  std::size_t running_ = 0;
  bool closing_ = false;
};

}  // namespace rovendal
