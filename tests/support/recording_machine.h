#pragma once

#include <vector>

#include "platform/machine.h"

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
class RecordingMachine final : public platform::Machine {
 public:
  explicit RecordingMachine(platform::Machine& real) : real_(real) {}
  platform::FileSystem& files() override { return real_.files(); }
  platform::Registry& registry() override { return real_.registry(); }
  platform::Environment& environment() override { return real_.environment(); }
  platform::KnownFolders& known_folders() override { return real_.known_folders(); }
  platform::ProcessList& processes() override { return real_.processes(); }
  platform::ProcessRunner& runner() override { return runner_; }
  Clock& clock() override { return real_.clock(); }
  platform::Accounts& accounts() override { return real_.accounts(); }
  Result<platform::WinPath> current_executable() override { return real_.current_executable(); }

  RecordingRunner& recorder() { return runner_; }

 private:
  platform::Machine& real_;
  RecordingRunner runner_;
};

}  // namespace rovendal::test_support
