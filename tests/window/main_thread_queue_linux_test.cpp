#include "window/main_thread_queue.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace rovendal::window {
namespace {

// Replies and events posted from worker threads run on the main loop in the order posted.
TEST(MainThreadQueue, RunsTasksOnTheLoopInPostingOrder) {
  auto queue = MainThreadQueue::create();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::vector<int> order;
  std::thread::id loop_thread = std::this_thread::get_id();
  bool all_on_loop_thread = true;
  constexpr int kCount = 2000;

  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) {
      queue->post([&, i] {
        all_on_loop_thread &= std::this_thread::get_id() == loop_thread;
        order.push_back(i);
        // A task posted while the queue runs goes behind everything already posted.
        if (i == 10)
          queue->post([&] { order.push_back(-1); });
        if (i == kCount - 1)
          queue->post([&] { g_main_loop_quit(loop); });
      });
    }
  });
  g_main_loop_run(loop);
  worker.join();
  g_main_loop_unref(loop);

  ASSERT_EQ(order.size(), static_cast<std::size_t>(kCount + 1));
  EXPECT_TRUE(all_on_loop_thread);
  auto marker = std::find(order.begin(), order.end(), -1);
  ASSERT_NE(marker, order.end());
  // Everything before the marker is 0..k in order; the marker sits after task 10.
  for (std::size_t i = 0; i < static_cast<std::size_t>(marker - order.begin()); ++i) {
    EXPECT_EQ(order[i], static_cast<int>(i));
  }
  EXPECT_GT(marker - order.begin(), 10);
}

TEST(MainThreadQueue, DropsTasksAfterClose) {
  auto queue = MainThreadQueue::create();
  bool ran = false;
  queue->post([&] { ran = true; });
  queue->close();
  queue->post([&] { ran = true; });
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace rovendal::window
