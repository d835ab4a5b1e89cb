/*
 * Checks the release store for a newer Manager installer and stages it. prepare_installer_update
 * first reuses a pending record that reads cleanly and clears one that does not; then, under the
 * prepare lock, it fetches the index, downloads the installer into a per-version folder, checks
 * its signature and writes the pending record that apply_installer_update later reads.
 * get_pending_installer_update only reads that record. Each failure is logged under a step label
 * and answered with the log's text.
 */
#include "update/self_update/check.h"

#include "base/http_get.h"
#include "files/operation_lock.h"
#include "services/error_log.h"
#include "update/self_update/download.h"
#include "update/self_update/files.h"
#include "update/self_update/rules.h"
#include "update/self_update/signature.h"

namespace rovendal::update {

namespace {

// Writes the failure to the error log under `label`; the command fails with what the log answered.
Error logged(platform::Machine& machine, std::string_view label, const Error& error) {
  return Error(services::log_error(machine, label, error));
}

// The index, or nothing when it offers no version above the running one.
Result<std::optional<InstallerUpdateIndex>> fetch_index(const HttpClient& client,
                                                        const InstallerUpdateSettings& settings) {
  ROVENDAL_ASSIGN_OR_RETURN(Url url, installer_update_index_url(settings.release_store_url));
  const std::string requested = url.serialize();
  // The request fails when the address reached after redirects is not the requested one by
  // same_address.
  const HeadCheck stays = [&requested](const HttpHead& head) -> Result<void> {
    if (!same_address(head.final_url, requested))
      return Error("Installer update index redirected away from its trusted location");
    return success();
  };
  // The body is capped at kOneMebibyte.
  ROVENDAL_ASSIGN_OR_RETURN(std::string body,
                            get_body_limited(client, requested, kOneMebibyte, stays));
  ROVENDAL_ASSIGN_OR_RETURN(InstallerUpdateIndex index, parse_installer_update_index(body));
  // Validation answers the index's version text, which is then ranked against the running version.
  ROVENDAL_ASSIGN_OR_RETURN(std::string version,
                            validate_installer_update_metadata(index, settings.release_store_url));
  ROVENDAL_ASSIGN_OR_RETURN(const bool newer,
                            is_newer_installer(version, settings.running_version));
  // No newer version is an empty answer, not an error.
  if (!newer)
    return std::optional<InstallerUpdateIndex>{};
  return std::optional<InstallerUpdateIndex>{std::move(index)};
}

Result<platform::WinPath> stage(platform::Machine& machine, const HttpClient& client,
                                const InstallerUpdateSettings& settings,
                                const InstallerUpdateIndex& index) {
  // The metadata is validated again because stage takes the index as given.
  ROVENDAL_TRY(validate_installer_update_metadata(index, settings.release_store_url));
  // The download folder depends on the index's version.
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath folder, installer_update_dir(machine, index.version));
  return download_installer_update(machine, client, index.file, folder);
}

}  // namespace

Result<std::optional<InstallerUpdateIndex>> prepare_installer_update(platform::Machine& machine,
                                                                     const NetworkConfig& network) {
  const InstallerUpdateSettings settings = installer_update_settings(machine, network);
  auto pending = read_pending_installer_update(machine, settings);
  // A readable pending record wins: its index is answered without taking the lock or using the
  // network.
  if (pending.ok() && pending->has_value())
    return std::optional<InstallerUpdateIndex>{(*pending)->index};
  // An unreadable record is logged, with the log's answer ignored, and then cleared; the check
  // goes on only when clearing succeeds.
  if (!pending.ok()) {
    services::log_error(machine, "read pending installer update", pending.error());
    if (Result<void> cleared = clear_pending_installer_update(machine); !cleared.ok())
      return logged(machine, "clear invalid pending installer update", cleared.error());
  }

  // The lock is taken only after the pending record has been dealt with, and only for the network
  // check.
  auto lock = acquire_operation_lock(
      machine, platform::WinPath(std::string(kInstallerUpdatePrepareLockPath)));
  if (!lock.ok()) {
    if (lock.error().kind() == ErrorKind::lock_busy) {
      return logged(machine, "start installer update check",
                    Error("Another Manager update check is already running"));
    }
    return logged(machine, "start installer update check", lock.error());
  }

  auto client = HttpClient::build(network);
  if (!client.ok())
    return logged(machine, "create installer update client", client.error());

  auto offered = fetch_index(*client, settings);
  if (!offered.ok())
    return logged(machine, "check for installer update", offered.error());
  // Nothing newer on offer ends the check with an empty answer.
  if (!offered->has_value())
    return std::optional<InstallerUpdateIndex>{};
  const InstallerUpdateIndex& index = **offered;

  auto staged = stage(machine, *client, settings, index);
  if (!staged.ok())
    return logged(machine, "download installer update", staged.error());
  // The signature is checked after the download and before the record is written, so a record is
  // written only for a staged file whose signer was checked.
  if (Result<void> signed_ok =
          verify_installer_signature(machine, *staged, settings.expected_signer);
      !signed_ok.ok()) {
    return logged(machine, "verify installer update signature", signed_ok.error());
  }
  if (Result<void> saved = write_pending_installer_update(machine, settings, index); !saved.ok())
    return logged(machine, "save pending installer update", saved.error());
  // Answers the same index that was written to the pending record.
  return offered;
}

Result<std::optional<InstallerUpdateIndex>> get_pending_installer_update(
    platform::Machine& machine, const NetworkConfig& network) {
  auto pending =
      read_pending_installer_update(machine, installer_update_settings(machine, network));
  // Unlike prepare_installer_update, an unreadable record is a failure here and is not cleared.
  if (!pending.ok())
    return logged(machine, "read pending installer update", pending.error());
  if (!pending->has_value())
    return std::optional<InstallerUpdateIndex>{};
  return std::optional<InstallerUpdateIndex>{(*pending)->index};
}

}  // namespace rovendal::update
