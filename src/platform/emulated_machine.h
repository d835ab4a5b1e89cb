#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "platform/emulated_paths.h"
#include "platform/machine.h"
#include "platform/stand_in_programs.h"
#include "platform/task_store.h"

namespace rovendal::platform {

// The Windows machine the Linux backend emulates under a host folder, the machine root:
//
//   drive_c/ ...           drive C: (any drive_<letter> folder is that drive; Z: is the host's /)
//   registry/              the registry (host_registry.h)
//   tasks/                 the Task Scheduler's tasks (task_store.h)
//   runner/commands.jsonl  every program started (command_log.h)
//   environment            optional seed of the environment: "NAME=VALUE" sets, "!NAME" unsets
//   accounts               optional seed of the accounts (seeded_accounts.h)
//
// Opening a root creates what is missing: the drive C: folders Windows always has (Windows,
// System32, ProgramData, Program Files, the user's profile with AppData\Local\Temp,
// AppData\Roaming, Desktop and Documents) and, the first time, the registry entries Windows keeps
// for the accounts (ProfileList, the user's User Shell Folders) and its version. The environment
// starts as this process's own, with the Windows variables of the seeded user on top (USERPROFILE,
// LOCALAPPDATA, APPDATA, ProgramData, TEMP, TMP, ProgramFiles, ProgramFiles(x86), SystemRoot,
// windir, USERNAME, COMPUTERNAME, ...), then the seed file's lines, and ROVENDAL_MACHINE_ROOT set
// to the root so the programs it starts use the same machine. The host's environment is read once,
// here, and never changed.
class EmulatedMachine : public Machine {
 public:
  virtual const EmulatedPaths& paths() const = 0;
  // Where programs are stood in for; other parts add or replace stand-ins here.
  virtual StandInPrograms& stand_ins() = 0;
  virtual TaskStore task_store() const = 0;
  virtual std::string command_log_path() const = 0;
};

Result<std::unique_ptr<EmulatedMachine>> open_emulated_windows(const std::string& root);

}  // namespace rovendal::platform
