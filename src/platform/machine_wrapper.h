#pragma once

#include "platform/machine.h"

namespace rovendal::platform {

// A Machine that passes every call to a wrapped one. A subclass overrides only the services it
// swaps (a recording process runner, a chosen running executable, a fault-injecting file system)
// and inherits the rest.
class MachineWrapper : public Machine {
 public:
  explicit MachineWrapper(Machine& target) : target_(target) {}

  // The machine every call goes to.
  Machine& target() const { return target_; }

  FileSystem& files() override { return target_.files(); }
  Registry& registry() override { return target_.registry(); }
  Environment& environment() override { return target_.environment(); }
  KnownFolders& known_folders() override { return target_.known_folders(); }
  ProcessList& processes() override { return target_.processes(); }
  ProcessRunner& runner() override { return target_.runner(); }
  Clock& clock() override { return target_.clock(); }
  Accounts& accounts() override { return target_.accounts(); }
  Result<WinPath> current_executable() override { return target_.current_executable(); }
  const TestHooks& test_hooks() override { return target_.test_hooks(); }

 private:
  Machine& target_;
};

}  // namespace rovendal::platform
