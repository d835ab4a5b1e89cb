#pragma once

#include "diagnostics/collection/diagnostic_environment.h"
#include "diagnostics/collection/diagnostic_report.h"
#include "platform/file_system.h"

namespace rovendal::diagnostics {

// Finds the tracker's log ("rovendal.log" of the current tracker under LOCALAPPDATA, else
// "last.log.txt" of the first generation under ProgramData), reads its last 64 MiB and fills the
// report's tracker facts, the identity the log names and the incomplete-trailer issue, adding the
// tracker's failures and warnings first. Never fails.
void analyze_tracker_log(platform::FileSystem& files, const DiagnosticEnvironment& environment,
                         SystemTime now, DiagnosticReport& report);

// The incomplete-trailer issue a current-generation log shows, if any.
std::optional<DiagnosticIssue> detect_incomplete_trailer_data(std::string_view log_text);

// The Steam account a tracker log names: "[Core] Logged in as <id> (<name>)", else
// "Steam: Connected - <name> (<id>)".
std::optional<LogIdentity> tracker_log_identity(std::string_view log_text);

}  // namespace rovendal::diagnostics
