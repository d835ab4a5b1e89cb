/*
 * Implements Clock with the standard library's clocks: wall time as whole seconds since the Unix
 * epoch, a monotonic instant for measuring spans, and a real sleep of the calling thread.
 */
#include "base/clock.h"

#include <thread>

namespace rovendal {

std::int64_t SystemClock::unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::chrono::steady_clock::time_point SystemClock::steady_now() {
  return std::chrono::steady_clock::now();
}

void SystemClock::sleep_for(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace rovendal
