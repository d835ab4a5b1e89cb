#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "diagnostics/collection/diagnostic_report.h"
#include "diagnostics/report/installer_facts.h"
#include "platform/win_path.h"

namespace rovendal::diagnostics {

// "diagnostic.json": the whole report, pretty-printed with two blanks per level, keys in their
// fixed order, absent values as null, and no line break after the closing brace.
std::string write_diagnostic_json(const DiagnosticReport& report, const InstallerFacts& installer,
                                  const platform::WinPath& destination,
                                  bool continue_with_stale_logs);

// The document as a JSON value (for tests that look at single keys).
nlohmann::ordered_json diagnostic_json(const DiagnosticReport& report,
                                       const InstallerFacts& installer,
                                       const platform::WinPath& destination,
                                       bool continue_with_stale_logs);

// A SteamGame under its Steam-style keys ("Id", "Name", ... "DetectedBy").
nlohmann::ordered_json steam_game_json(const tracker::SteamGame& game);

// An optional value as JSON, null when absent.
template <typename T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace rovendal::diagnostics
