#pragma once

#include <memory>
#include <string>

#include "base/clock.h"
#include "base/result.h"
#include "base/test_hooks.h"
#include "platform/accounts.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/known_folders.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/win_path.h"

namespace rovendal::platform {

// Everything the core needs of the operating system, handed down explicitly (no globals).
class Machine {
 public:
  virtual ~Machine() = default;
  virtual FileSystem& files() = 0;
  virtual Registry& registry() = 0;
  virtual Environment& environment() = 0;
  virtual KnownFolders& known_folders() = 0;
  virtual ProcessList& processes() = 0;
  virtual ProcessRunner& runner() = 0;
  virtual Clock& clock() = 0;
  virtual Accounts& accounts() = 0;
  // The path Windows reports for the running executable (GetModuleFileNameW).
  virtual Result<WinPath> current_executable() = 0;
  // What a test build lets a test steer, read with the host's environment when the machine opened
  // (always empty in a release build).
  virtual const TestHooks& test_hooks() = 0;
};

// The emulated Windows machine under `root` (a host folder). ROVENDAL_MACHINE_ROOT picks the root
// for the program; tests pass a fresh temporary folder.
Result<std::unique_ptr<Machine>> open_emulated_machine(const std::string& root);

// The machine root the program uses: ROVENDAL_MACHINE_ROOT, else a folder under the user's data
// directory.
std::string default_machine_root();

}  // namespace rovendal::platform
