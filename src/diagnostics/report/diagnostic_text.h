#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/collection/diagnostic_report.h"
#include "diagnostics/report/installer_facts.h"
#include "platform/win_path.h"

namespace rovendal::diagnostics {

// "diagnostic.txt": the report for a support person, lines joined and ended with CR LF.
std::string write_diagnostic_text(const DiagnosticReport& report, const InstallerFacts& installer,
                                  const std::string& result_word,
                                  const std::vector<std::string>& failures,
                                  const std::vector<std::string>& warnings,
                                  const platform::WinPath& destination,
                                  bool continue_with_stale_logs);

// Appends an empty line, the title, a line of dashes as long as the title and the block's lines,
// when the block has any.
void section_lines(std::vector<std::string>& lines, const std::string& title,
                   const std::vector<std::string>& block);

// Minutes in the shortest form that reads back the same, without a fraction when whole.
std::string minutes_text(const std::optional<double>& minutes);

}  // namespace rovendal::diagnostics
