#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/collection/diagnostic_environment.h"

namespace rovendal::diagnostics {

// The installer's side of both reports.
struct InstallerFacts {
  std::string version;
  std::string platform_name;
  std::optional<std::string> installed_version;
  std::optional<std::string> installed_branch;
  std::vector<std::string> games_running;
};

InstallerFacts installer_facts(const DiagnosticEnvironment& environment);

}  // namespace rovendal::diagnostics
