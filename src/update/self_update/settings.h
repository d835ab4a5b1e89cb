#pragma once

#include <string>

#include "base/network_config.h"
#include "platform/machine.h"

namespace rovendal::update {

// What the Manager's own update compares against, read once per command.
struct InstallerUpdateSettings {
  std::string release_store_url;  // the origin the index and setup programs must come from
  std::string running_version;    // the Manager's own version
  std::string expected_signer;    // the exact subject of the setup programs' signer
};

InstallerUpdateSettings installer_update_settings(platform::Machine& machine,
                                                  const NetworkConfig& network);

}  // namespace rovendal::update
