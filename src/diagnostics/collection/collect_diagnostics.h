#pragma once

#include "diagnostics/collection/diagnostic_environment.h"
#include "diagnostics/collection/diagnostic_report.h"
#include "platform/machine.h"

namespace rovendal::diagnostics {

// One whole collection: the tracker log, Steam and its account, the games and their logs, the
// cross-checks of the three Steam identities, the plugin checks, mods, stored job files and the
// tracker settings, with the failures and warnings in check order. Only reads; never fails.
DiagnosticReport collect_diagnostics(platform::Machine& machine,
                                     const DiagnosticEnvironment& environment);

// The Steam account a game log names: "Steam connected - User: <name> (ID: <id>)", else
// "[ROVENDAL] ... ApiManager: Steam ID: <id>".
std::optional<LogIdentity> game_log_identity(std::string_view log_text);

// The game executable a game log names for `executable_name`, trimmed of white space and quotes.
std::optional<std::string> game_log_executable(std::string_view log_text,
                                               std::string_view executable_name);

}  // namespace rovendal::diagnostics
