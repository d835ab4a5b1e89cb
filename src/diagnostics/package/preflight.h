#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/network_config.h"
#include "base/result.h"
#include "base/tasks.h"
#include "diagnostics/collection/diagnostic_environment.h"
#include "diagnostics/collection/diagnostic_report.h"
#include "platform/machine.h"

namespace rovendal::diagnostics {

// What the page shows before it offers to save a package.
struct DiagnosticPreflight {
  bool rovendal_detected = false;
  std::optional<std::string> game_name;
  std::optional<double> rovendal_log_age_minutes;
  std::optional<double> game_log_age_minutes;
  bool logs_stale = false;
  double freshness_limit_minutes = kFreshnessLimitMinutes;
  std::vector<std::string> games_running;
  std::vector<std::string> installed_games;
  std::uint64_t job_file_count = 0;
};

DiagnosticPreflight summarize_preflight(const DiagnosticReport& report,
                                        const DiagnosticEnvironment& environment);

// The reply's keys in their fixed order; absent values as null.
nlohmann::ordered_json to_json(const DiagnosticPreflight& preflight);

// "get_diagnostic_preflight": the whole collection on a blocking worker, summarised. Fails only
// when the blocking work ends without a result ("check diagnostic logs" in the error log).
Result<DiagnosticPreflight> get_diagnostic_preflight(platform::Machine& machine,
                                                     const NetworkConfig& network, Tasks& tasks);

}  // namespace rovendal::diagnostics
