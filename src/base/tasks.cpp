/*
 * Runs tasks behind an exception boundary on three kinds of executor. ThreadPoolRuntime queues
 * spawned tasks for a growing set of worker threads, moves due timers into the same queue from a
 * timer thread, and hands blocking jobs to a BlockingPool. CurrentThreadRuntime drains its queue
 * and timers on the thread that calls block_on. Every task body goes through run_at_task_boundary,
 * which turns an escaping exception into an Error that reaches the task's failure handler when one
 * is given.
 */
#include "base/tasks.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>

namespace rovendal {

namespace {

// The message of a failed task, quoted and escaped the way a debug print of a string shows it.
std::string quoted_for_debug(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

void report_failure(TaskId id, const TaskBody& body, const TaskFailureHandler& on_failure) {
  Result<void> outcome = run_at_task_boundary(id, body);
  if (!outcome.ok() && on_failure) {
    // The handler is itself a boundary: nothing may escape into a worker loop.
    run_at_task_boundary(id, [&] { on_failure(std::move(outcome).error()); }).ok();
  }
}

}  // namespace

// task_panicked_text(3, "boom") gives: task 3 panicked with message "boom".
std::string task_panicked_text(TaskId id, std::optional<std::string_view> message) {
  std::string text = "task " + std::to_string(id) + " panicked";
  if (message)
    text += " with message " + quoted_for_debug(*message);
  return text;
}

std::string task_cancelled_text(TaskId id) {
  return "task " + std::to_string(id) + " was cancelled";
}

Result<void> run_at_task_boundary(TaskId id, const TaskBody& body) {
  try {
    body();
    return success();
  } catch (const std::exception& failure) {
    return Error(task_panicked_text(id, std::string_view(failure.what())));
  } catch (...) {
    return Error(task_panicked_text(id, std::nullopt));
  }
}

// ---- BlockingPool ----

BlockingPool::BlockingPool(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {}

// Threads leave work only when the queue is empty, so jobs already submitted still run before the
// join.
BlockingPool::~BlockingPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

void BlockingPool::submit(TaskBody job) {
  std::unique_lock lock(mutex_);
  jobs_.push_back(std::move(job));
  // idle_ counts threads waiting in work. With none idle and room under the limit, a new thread is
  // started; it finds the job on its first check, so no notify is needed.
  if (idle_ == 0 && threads_.size() < limit_) {
    try {
      threads_.emplace_back([this] { work(); });
      return;
    } catch (const std::system_error&) {
      // No new thread: the job waits for one of the running threads.
    }
  }
  lock.unlock();
  wake_.notify_one();
}

void BlockingPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // idle_ covers only the wait, so submit counts a thread as idle only while it is ready to take
    // a job.
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty())
      return;  // stopping and nothing left
    TaskBody job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    // Blocking jobs run as task 0 and have no failure handler, so their errors are dropped.
    run_at_task_boundary(0, job).ok();
    lock.lock();
  }
}

// ---- ThreadPoolRuntime ----

ThreadPoolRuntime::ThreadPoolRuntime(Options options)
    : options_(options), blocking_(options.blocking_limit) {}

// One worker starts at once and the others start on demand as tasks pile up, never more than
// options.workers, which is at least 1.
Result<std::unique_ptr<ThreadPoolRuntime>> ThreadPoolRuntime::create(Options options) {
  options.workers = std::max<std::size_t>(options.workers, 1);
  std::unique_ptr<ThreadPoolRuntime> runtime(new ThreadPoolRuntime(options));
  try {
    runtime->workers_.emplace_back([raw = runtime.get()] { raw->work(); });
    runtime->timer_thread_ = std::thread([raw = runtime.get()] { raw->run_timers(); });
  } catch (const std::system_error& failure) {
    return Error(failure.what());  // the destructor joins the threads that did start
  }
  return runtime;
}

ThreadPoolRuntime::~ThreadPoolRuntime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Pending timers are dropped and never run, while tasks already queued are drained by the
    // workers before they exit.
    timers_.clear();
  }
  wake_workers_.notify_all();
  wake_timer_.notify_all();
  if (timer_thread_.joinable())
    timer_thread_.join();
  for (std::thread& worker : workers_)
    worker.join();
}

TaskId ThreadPoolRuntime::spawn(TaskBody body, TaskFailureHandler on_failure) {
  TaskId id;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    queue_.push_back({id, std::move(body), std::move(on_failure)});
    start_worker_if_all_busy();
  }
  wake_workers_.notify_one();
  return id;
}

void ThreadPoolRuntime::start_worker_if_all_busy() {
  // Called with mutex_ held. A worker is added only when queued tasks outnumber idle workers: with
  // 0 idle, 1 queued and 1 of 4 workers running, a second worker starts.
  if (stopping_ || idle_workers_ >= queue_.size() || workers_.size() >= options_.workers)
    return;
  try {
    workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // No new thread: the task waits for one of the running workers.
  }
}

void ThreadPoolRuntime::spawn_blocking(TaskBody job) {
  blocking_.submit(std::move(job));
}

void ThreadPoolRuntime::spawn_after(std::chrono::milliseconds delay, TaskBody body) {
  {
    std::lock_guard lock(mutex_);
    // Timers added during shutdown are ignored, because the timer thread is leaving.
    if (stopping_)
      return;
    timers_.push_back(
        {std::chrono::steady_clock::now() + delay, next_timer_order_++, std::move(body)});
  }
  wake_timer_.notify_one();
}

void ThreadPoolRuntime::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_workers_;
    wake_workers_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_workers_;
    if (queue_.empty())
      return;  // stopping and nothing left
    QueuedTask task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    report_failure(task.id, task.body, task.on_failure);
    lock.lock();
  }
}

void ThreadPoolRuntime::run_timers() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (timers_.empty()) {
      wake_timer_.wait(lock);
      continue;
    }
    // Timers due at the same moment run in the order they were added, by their sequence number.
    auto earliest = std::min_element(timers_.begin(), timers_.end(), [](auto& a, auto& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // A timer added in the meantime wakes this wait, so the earliest timer is chosen again on each
    // pass.
    if (earliest->due > std::chrono::steady_clock::now()) {
      wake_timer_.wait_until(lock, earliest->due);
      continue;
    }
    TaskBody body = std::move(earliest->body);
    timers_.erase(earliest);
    queue_.push_back({next_id_++, std::move(body), {}});
    start_worker_if_all_busy();
    wake_workers_.notify_one();
  }
}

// ---- CurrentThreadRuntime ----

CurrentThreadRuntime::CurrentThreadRuntime(std::size_t blocking_limit)
    : blocking_(blocking_limit) {}

// Loops on the calling thread. It runs queued tasks first, then moves due timers into the queue,
// then waits for the next timer or for blocking jobs, and returns once all three are empty. The
// root task's failure, if any, becomes the result; other tasks' failures go only to their own
// handlers.
Result<void> CurrentThreadRuntime::block_on(TaskBody root) {
  Result<void> root_outcome;
  spawn(std::move(root), [&root_outcome](Error failure) { root_outcome = std::move(failure); });
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty()) {
      QueuedTask task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      report_failure(task.id, task.body, task.on_failure);
      lock.lock();
      continue;
    }
    if (!timers_.empty()) {
      auto earliest = std::min_element(timers_.begin(), timers_.end(),
                                       [](auto& a, auto& b) { return a.due < b.due; });
      if (earliest->due <= std::chrono::steady_clock::now()) {
        TaskBody body = std::move(earliest->body);
        timers_.erase(earliest);
        queue_.push_back({next_id_++, std::move(body), {}});
      } else {
        wake_.wait_until(lock, earliest->due);
      }
      continue;
    }
    if (blocking_in_flight_ > 0) {
      // Finishing blocking jobs and spawns from other threads notify wake_, and the loop rechecks
      // every state after waking.
      wake_.wait(lock);
      continue;
    }
    return root_outcome;
  }
}

TaskId CurrentThreadRuntime::spawn(TaskBody body, TaskFailureHandler on_failure) {
  TaskId id;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    queue_.push_back({id, std::move(body), std::move(on_failure)});
  }
  wake_.notify_all();
  return id;
}

void CurrentThreadRuntime::spawn_blocking(TaskBody job) {
  {
    std::lock_guard lock(mutex_);
    // The job is counted before it is submitted, so block_on cannot return while it is still
    // waiting to run. The wrapper catches the job's own failure, so the count always comes back
    // down.
    ++blocking_in_flight_;
  }
  blocking_.submit([this, job = std::move(job)] {
    run_at_task_boundary(0, job).ok();
    std::lock_guard lock(mutex_);
    --blocking_in_flight_;
    wake_.notify_all();
  });
}

void CurrentThreadRuntime::spawn_after(std::chrono::milliseconds delay, TaskBody body) {
  {
    std::lock_guard lock(mutex_);
    timers_.push_back({std::chrono::steady_clock::now() + delay, std::move(body)});
  }
  wake_.notify_all();
}

}  // namespace rovendal
