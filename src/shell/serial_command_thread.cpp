/*
 * Runs posted jobs in order on one worker thread. post appends a job under the mutex and wakes the
 * thread, and run pops one job at a time and runs it with the lock released.
 */
#include "shell/serial_command_thread.h"

namespace rovendal::shell {

SerialCommandThread::SerialCommandThread() : thread_([this] { run(); }) {}

SerialCommandThread::~SerialCommandThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SerialCommandThread::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialCommandThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // The queue is empty here only when stopping, so jobs posted before destruction still run.
    if (jobs_.empty())
      return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();  // jobs are task boundaries of their own and never throw
    lock.lock();
  }
}

}  // namespace rovendal::shell
