/*
 * Gathers the self-update inputs in one value: the configured release store URL, the installed
 * version reported by the installer settings, and the expected signer. The version and the signer
 * are both read through the machine's test hooks.
 */
#include "update/self_update/settings.h"

#include "services/installer_settings.h"
#include "update/self_update/signature.h"

namespace rovendal::update {

InstallerUpdateSettings installer_update_settings(platform::Machine& machine,
                                                  const NetworkConfig& network) {
  return InstallerUpdateSettings{network.release_store_url,
                                 services::get_installer_version(machine.test_hooks()),
                                 expected_installer_signer(machine.test_hooks())};
}

}  // namespace rovendal::update
