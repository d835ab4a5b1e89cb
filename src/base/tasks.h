#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"

namespace rovendal {

using TaskId = std::uint64_t;
using TaskBody = std::function<void()>;
// Receives the failure of a task whose body let an exception escape.
using TaskFailureHandler = std::function<void(Error)>;

// "task {id} panicked with message \"...\"" (the message escaped), or "task {id} panicked" when
// the failure carried no text.
std::string task_panicked_text(TaskId id, std::optional<std::string_view> message);
// "task {id} was cancelled".
std::string task_cancelled_text(TaskId id);

// Runs `body` and turns an exception that escapes it into the task-failure error of task `id`
// (kind generic; the text as task_panicked_text gives it). Nothing escapes a task boundary.
Result<void> run_at_task_boundary(TaskId id, const TaskBody& body);

// Where tasks run. Two runtimes implement it: the multi-threaded one of the windowed program and
// the single-threaded one that `--background` drives on the main thread.
class Tasks {
 public:
  virtual ~Tasks() = default;
  // Runs `body` as a task. A failure (an escaped exception) goes to `on_failure` when given.
  virtual TaskId spawn(TaskBody body, TaskFailureHandler on_failure = {}) = 0;
  // Runs `job` on a blocking worker thread, away from the task workers.
  virtual void spawn_blocking(TaskBody job) = 0;
  // Runs `body` as a task once `delay` has passed.
  virtual void spawn_after(std::chrono::milliseconds delay, TaskBody body) = 0;
};

// Runs `work` on a blocking worker and waits for its result. Meant for task bodies that hand
// file work to the blocking threads. An exception in `work` becomes an error value.
template <typename T>
Result<T> run_blocking(Tasks& tasks, std::function<Result<T>()> work) {
  auto promise = std::make_shared<std::promise<Result<T>>>();
  std::future<Result<T>> answer = promise->get_future();
  tasks.spawn_blocking([promise, work = std::move(work)] {
    try {
      promise->set_value(work());
    } catch (const std::exception& failure) {
      promise->set_value(Error(std::string("blocking work failed: ") + failure.what()));
    } catch (...) {
      promise->set_value(Error("blocking work failed"));
    }
  });
  return answer.get();
}

// A bounded set of threads for blocking work: threads are started on demand up to `limit` and
// then reused; further jobs wait in order.
class BlockingPool {
 public:
  explicit BlockingPool(std::size_t limit);
  ~BlockingPool();  // finishes queued jobs, then joins
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  void submit(TaskBody job);

 private:
  void work();

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<TaskBody> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// The shared multi-threaded runtime: a pool of task workers, a bounded blocking pool and a timer
// thread. One worker starts with the runtime; more start when a task finds every worker busy, up
// to `workers`, and then stay.
class ThreadPoolRuntime final : public Tasks {
 public:
  struct Options {
    std::size_t workers = 4;
    std::size_t blocking_limit = 64;
  };

  // Fails when a thread cannot be started.
  static Result<std::unique_ptr<ThreadPoolRuntime>> create(Options options);
  ~ThreadPoolRuntime() override;  // stops the timer, finishes queued tasks, joins every thread

  TaskId spawn(TaskBody body, TaskFailureHandler on_failure = {}) override;
  void spawn_blocking(TaskBody job) override;
  void spawn_after(std::chrono::milliseconds delay, TaskBody body) override;

 private:
  struct QueuedTask {
    TaskId id;
    TaskBody body;
    TaskFailureHandler on_failure;
  };
  struct Timer {
    std::chrono::steady_clock::time_point due;
    std::uint64_t order;
    TaskBody body;
  };

  explicit ThreadPoolRuntime(Options options);
  void work();
  // With the lock held and a task just queued: starts another worker when the idle ones are
  // fewer than the tasks waiting and the pool is not full.
  void start_worker_if_all_busy();
  void run_timers();

  Options options_;
  BlockingPool blocking_;
  std::mutex mutex_;
  std::condition_variable wake_workers_;
  std::condition_variable wake_timer_;
  std::deque<QueuedTask> queue_;
  std::vector<Timer> timers_;
  std::uint64_t next_timer_order_ = 0;
  TaskId next_id_ = 1;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::size_t idle_workers_ = 0;
  std::thread timer_thread_;
};

// The single-threaded runtime: tasks and timers run on the thread that calls block_on; blocking
// work still goes to its own bounded pool.
class CurrentThreadRuntime final : public Tasks {
 public:
  explicit CurrentThreadRuntime(std::size_t blocking_limit = 8);

  // Runs `root` as the first task, then every task it spawned and every timer, until none is left.
  // Answers the root's failure, if it had one.
  Result<void> block_on(TaskBody root);

  TaskId spawn(TaskBody body, TaskFailureHandler on_failure = {}) override;
  void spawn_blocking(TaskBody job) override;
  void spawn_after(std::chrono::milliseconds delay, TaskBody body) override;

 private:
  struct QueuedTask {
    TaskId id;
    TaskBody body;
    TaskFailureHandler on_failure;
  };
  struct Timer {
    std::chrono::steady_clock::time_point due;
    TaskBody body;
  };

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QueuedTask> queue_;
  std::vector<Timer> timers_;
  std::size_t blocking_in_flight_ = 0;
  TaskId next_id_ = 1;
  BlockingPool blocking_;  // last: its threads are joined before the members above go away
};

}  // namespace rovendal
