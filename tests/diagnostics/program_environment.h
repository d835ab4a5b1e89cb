#pragma once

#include <map>
#include <string>

#include "diagnostics/diagnostic_machine.h"
#include "support/child_process.h"

namespace rovendal::diagnostics::testing {

// The program's environment for a machine: its root, only the test's own processes, and service
// addresses where nothing answers.
inline std::map<std::string, std::string> program_environment(const DiagnosticMachine& m) {
  return {{"ROVENDAL_MACHINE_ROOT", m.root()},
          test_support::own_processes_only(),
          {"ROVENDAL_RELEASE_SERVICE_URL", "https://127.0.0.1:1"},
          {"ROVENDAL_FILE_STORE_URL", "https://127.0.0.1:1"},
          {"ROVENDAL_RELEASE_STORE_URL", "https://127.0.0.1:1"}};
}

}  // namespace rovendal::diagnostics::testing
