#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/network_config.h"
#include "base/result.h"
#include "base/tasks.h"
#include "diagnostics/package/package_assembly.h"
#include "platform/machine.h"

namespace rovendal::diagnostics {

// What the package commands keep for the life of the process: one package at a time, and where
// the last one went (for "reveal_diagnostic_package"). Owned by the application context.
class DiagnosticPackageState {
 public:
  // Sets the busy flag when it is clear; false when another package holds it.
  bool try_start() { return !busy_.exchange(true); }
  void finish() { busy_.store(false); }

  std::optional<platform::WinPath> last_package() const {
    std::lock_guard lock(mutex_);
    return last_package_;
  }
  void set_last_package(platform::WinPath path) {
    std::lock_guard lock(mutex_);
    last_package_ = std::move(path);
  }

 private:
  std::atomic<bool> busy_{false};
  mutable std::mutex mutex_;
  std::optional<platform::WinPath> last_package_;
};

// The path to write a package to: trimmed, absolute, ending in ".zip" (added when missing), in an
// existing folder and not itself a folder.
Result<platform::WinPath> validate_package_destination(platform::FileSystem& files,
                                                       std::string_view destination);

// "create_diagnostic_package".
Result<DiagnosticPackageResult> create_diagnostic_package(
    platform::Machine& machine, const NetworkConfig& network, Tasks& tasks,
    DiagnosticPackageState& state, std::string_view destination, bool continue_with_stale_logs);

// "reveal_diagnostic_package": Explorer with the last package selected.
Result<void> reveal_diagnostic_package(platform::Machine& machine,
                                       const DiagnosticPackageState& state);

// "open_tracker_log_directory": Explorer in "%LOCALAPPDATA%\Rovendal", created when missing.
Result<void> open_tracker_log_directory(platform::Machine& machine);

// Explorer's argument that opens a folder with `path` selected: /select,"path".
std::string explorer_select_argument(const platform::WinPath& path);

}  // namespace rovendal::diagnostics
