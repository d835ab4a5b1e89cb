#include "diagnostics/report/installer_facts.h"

namespace rovendal::diagnostics {

InstallerFacts installer_facts(const DiagnosticEnvironment& environment) {
  return InstallerFacts{environment.installer_version, environment.platform_name,
                        environment.installed_version, environment.installed_branch,
                        environment.games_running};
}

}  // namespace rovendal::diagnostics
