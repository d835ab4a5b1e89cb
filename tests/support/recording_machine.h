#pragma once

#include <vector>

#include "platform/machine_wrapper.h"

namespace rovendal::test_support {

// A process runner that records every request and starts nothing.
class RecordingRunner final : public platform::ProcessRunner {
 public:
  Result<platform::ProcessOutcome> run(const platform::ProcessRequest& request) override {
    requests.push_back(request);
    if (failure)
      return *failure;
    return platform::ProcessOutcome{};
  }
  Result<void> spawn_detached(const platform::ProcessRequest& request) override {
    requests.push_back(request);
    if (failure)
      return *failure;
    return success();
  }

  std::vector<platform::ProcessRequest> requests;
  std::optional<Error> failure;  // answered by every start when set
};

// The emulated machine with the process runner swapped for a recording one.
class RecordingMachine final : public platform::MachineWrapper {
 public:
  explicit RecordingMachine(platform::Machine& real) : MachineWrapper(real) {}
  platform::ProcessRunner& runner() override { return runner_; }

  RecordingRunner& recorder() { return runner_; }

 private:
  RecordingRunner runner_;
};

}  // namespace rovendal::test_support
