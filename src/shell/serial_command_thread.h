#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace rovendal::shell {

// One thread that runs jobs one after another in the order they were posted. The dispatcher's
// "at once" commands run here: never two at a time, never out of order, and never on the window's
// main loop.
class SerialCommandThread {
 public:
  SerialCommandThread();
  // Runs the jobs already posted, then joins.
  ~SerialCommandThread();
  SerialCommandThread(const SerialCommandThread&) = delete;
  SerialCommandThread& operator=(const SerialCommandThread&) = delete;

  void post(std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: started once the members above exist
};

}  // namespace rovendal::shell
