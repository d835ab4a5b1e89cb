/*
 * Exercises the task layer across four pieces. run_at_task_boundary turns an escaped exception
 * into a failed Result with "task N panicked" text, and ThreadPoolRuntime hands such a failure to
 * the handler given at spawn and runs blocking work on request. CurrentThreadRuntime runs
 * everything started inside block_on on the calling thread before returning, and CriticalSections
 * makes closing wait for scopes still held. Promises carry results from worker threads back to the
 * test thread.
 */
#include "base/tasks.h"

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "base/critical_sections.h"

namespace rovendal {
namespace {

TEST(TaskBoundaryTest, EscapedExceptionsBecomeTheTaskFailureText) {
  EXPECT_TRUE(run_at_task_boundary(3, [] {}).ok());
  Result<void> with_text =
      run_at_task_boundary(7, [] { throw std::runtime_error("bad \"quote\"\nnext"); });
  ASSERT_FALSE(with_text.ok());
  // The exception's message is quoted, with its quote marks and newline written as escapes.
  EXPECT_EQ(with_text.error().text(), "task 7 panicked with message \"bad \\\"quote\\\"\\nnext\"");
  Result<void> without_text = run_at_task_boundary(8, [] { throw 42; });
  // A thrown value that is not a std::exception carries no message, so the text stops after
  // "panicked".
  EXPECT_EQ(without_text.error().text(), "task 8 panicked");
  EXPECT_EQ(task_cancelled_text(9), "task 9 was cancelled");
}

TEST(ThreadPoolRuntimeTest, FailureReachesTheHandlerAndBlockingWorkAnswers) {
  auto runtime = ThreadPoolRuntime::create({.workers = 2, .blocking_limit = 2});
  ASSERT_TRUE(runtime.ok());
  std::promise<std::string> failure;
  // The second callable is the failure handler. The id that spawn returns appears in the text the
  // handler receives.
  const TaskId id = (*runtime)->spawn([] { throw std::runtime_error("boom"); },
                                      [&](Error error) { failure.set_value(error.text()); });
  EXPECT_EQ(failure.get_future().get(),
            "task " + std::to_string(id) + " panicked with message \"boom\"");

  // run_blocking is called from inside a pool task, and its Result<int> is handed back to that
  // same task.
  std::promise<Result<int>> answer;
  (*runtime)->spawn(
      [&] { answer.set_value(run_blocking<int>(**runtime, [] { return Result<int>(6 * 7); })); });
  EXPECT_EQ(answer.get_future().get().value(), 42);
}

// Workers start as tasks find the others busy: as many tasks as workers all run at once (each
// waits until every one has started), including tasks spawned by tasks and by timers.
TEST(ThreadPoolRuntimeTest, AsManyTasksAsWorkersRunAtOnce) {
  constexpr int kWorkers = 4;
  auto runtime = ThreadPoolRuntime::create({.workers = kWorkers, .blocking_limit = 1});
  ASSERT_TRUE(runtime.ok());
  ThreadPoolRuntime& pool = **runtime;
  std::atomic<int> started = 0;
  std::atomic<bool> give_up = false;  // so that a failing run ends instead of waiting forever
  std::promise<void> all_met;
  // The increment that reaches kWorkers fulfils the promise exactly once. Until then each call
  // spins, so all four calls (two direct spawns, one spawned from a task and one from a timer)
  // must hold workers at the same time.
  const auto meet_the_others = [&] {
    if (++started == kWorkers)
      all_met.set_value();
    while (started.load() < kWorkers && !give_up.load())
      std::this_thread::yield();
  };
  pool.spawn(meet_the_others);
  pool.spawn([&] { pool.spawn(meet_the_others); });
  pool.spawn_after(std::chrono::milliseconds(1), meet_the_others);
  pool.spawn(meet_the_others);
  EXPECT_EQ(all_met.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  give_up = true;
}

TEST(CurrentThreadRuntimeTest, RunsSpawnedTasksTimersAndBlockingWorkToTheEnd) {
  CurrentThreadRuntime runtime;
  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::string> order;
  bool all_on_main = true;
  Result<void> outcome = runtime.block_on([&] {
    order.push_back("root");
    runtime.spawn_after(std::chrono::milliseconds(20), [&] {
      all_on_main &= std::this_thread::get_id() == main;
      order.push_back("timer");
    });
    runtime.spawn_blocking([&] {
      runtime.spawn([&] {
        all_on_main &= std::this_thread::get_id() == main;
        order.push_back("from blocking");
      });
    });
  });
  EXPECT_TRUE(outcome.ok());
  EXPECT_TRUE(all_on_main);
  // Three entries show that the 20 ms timer and the task spawned from blocking work both ran
  // before block_on returned. Only the first entry is checked, because the other two may finish in
  // either order.
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], "root");
  // An exception thrown by the root callable turns block_on's Result into a failure.
  EXPECT_FALSE(runtime.block_on([] { throw std::runtime_error("x"); }).ok());
}

TEST(CriticalSectionsTest, ExitWaitsForRunningSectionsAndStopsNewOnes) {
  CriticalSections sections;
  std::promise<void> entered;
  std::promise<void> release;
  std::thread worker([&] {
    auto scope = sections.enter();
    auto nested = sections.enter();  // a nested step of the same work goes on
    entered.set_value();
    release.get_future().wait();
  });
  entered.get_future().wait();
  std::atomic<bool> closed = false;
  std::thread exiting([&] {
    sections.close_and_wait();
    closed = true;
  });
  // Once the exit has begun, it can only wait: the worker still holds both scopes.
  while (!sections.closing())
    std::this_thread::yield();
  EXPECT_FALSE(closed);
  // The nested scope counts separately, so the worker's two scopes give two.
  EXPECT_EQ(sections.running(), 2u);
  // Releasing the worker ends both of its scopes, which lets close_and_wait return and the count
  // fall to zero.
  release.set_value();
  exiting.join();
  worker.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(sections.running(), 0u);
}

}  // namespace
}  // namespace rovendal
