#pragma once

#include <chrono>
#include <cstdint>

#include "base/clock.h"

namespace rovendal::test_support {

// A clock that always reads `seconds` since 1970 and never sleeps.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::int64_t seconds) : seconds_(seconds) {}
  std::int64_t unix_seconds() override { return seconds_; }
  std::chrono::steady_clock::time_point steady_now() override { return {}; }
  void sleep_for(std::chrono::milliseconds) override {}

 private:
  std::int64_t seconds_;
};

}  // namespace rovendal::test_support
