#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace rovendal::test_support {

// Runs `call` on a thread of its own and answers its result. A call still running after `limit`
// is waiting on the pipe at `pipe_host`: the test fails, and the pipe is opened from the other end
// and closed again until the call ends (a waiting open goes on, a read then finds the end, a write
// fails), so a hang never holds the run up.
template <typename T>
T call_bounded_by_pipe(const std::string& pipe_host, std::function<T()> call,
                       std::chrono::milliseconds limit = std::chrono::seconds(2)) {
  std::future<T> answer = std::async(std::launch::async, std::move(call));
  if (answer.wait_for(limit) == std::future_status::timeout) {
    ADD_FAILURE() << "still waiting on the pipe " << pipe_host;
    ::signal(SIGPIPE, SIG_IGN);  // a released write fails instead of ending the test program
    do {
      const int release = ::open(pipe_host.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (release >= 0)
        ::close(release);
    } while (answer.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout);
  }
  return answer.get();
}

}  // namespace rovendal::test_support
