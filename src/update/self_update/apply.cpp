/*
 * Hands the staged Manager installer over: under the update lock it reads the pending record,
 * checks the staged file against the index's file entry, checks its signer and launches the silent
 * installer. Every failure is written to the error log and answered with the log's text.
 */
#include "update/self_update/apply.h"

#include "files/operation_lock.h"
#include "services/error_log.h"
#include "update/self_update/files.h"
#include "update/self_update/hand_over.h"
#include "update/self_update/signature.h"

namespace rovendal::update {

namespace {

constexpr std::string_view kApplyLabel = "apply installer update";

// The returned Error carries what log_error answered, not the original error.
Error logged(platform::Machine& machine, std::string_view label, const Error& error) {
  return Error(services::log_error(machine, label, error));
}

}  // namespace

Result<void> apply_installer_update(platform::Machine& machine, const NetworkConfig& network) {
  auto lock = acquire_operation_lock(machine, platform::WinPath(std::string(kUpdateLockPath)));
  if (!lock.ok()) {
    // A busy lock gets a fixed message in place of the lock's own error.
    if (lock.error().kind() == ErrorKind::lock_busy) {
      return logged(machine, kApplyLabel,
                    Error("Another Rovendal install or update is already running"));
    }
    return logged(machine, kApplyLabel, lock.error());
  }
  const InstallerUpdateSettings settings = installer_update_settings(machine, network);
  auto pending = read_pending_installer_update(machine, settings);
  if (!pending.ok())
    return logged(machine, "load installer update", pending.error());
  // A readable record that holds no update is also a failure here.
  if (!pending->has_value())
    return logged(machine, kApplyLabel, Error("No Manager update is ready to apply"));
  const PendingInstallerUpdate& update = **pending;

  // The checks are chained: each runs only after the previous one succeeded, so the installer is
  // launched only when both checks pass.
  Result<void> ready = verify_staged_installer(machine, update.staged_path, update.index.file);
  if (ready.ok())
    ready = verify_installer_signature(machine, update.staged_path, settings.expected_signer);
  if (ready.ok())
    ready = launch_silent_installer(machine, update.staged_path);
  if (!ready.ok())
    return logged(machine, kApplyLabel, ready.error());
  // Released explicitly only after the installer has been launched.
  lock->release();
  return success();
}

}  // namespace rovendal::update
