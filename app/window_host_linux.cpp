/*
 * Builds the browser profile's host folder by joining the profile folder name onto the chosen data
 * folder and mapping that Windows path under the machine root.
 */
#include "window_host.h"

#include "platform/emulated_paths.h"

namespace rovendal::app {

std::string browser_profile_host_folder(const std::string& machine_root,
                                        const shell::WebviewDataChoice* choice) {
  if (choice == nullptr || !choice->folder)
    return {};
  platform::EmulatedPaths paths(machine_root);
  auto host = paths.to_host(choice->folder->join(shell::kProfileFolderName));
  return host.ok() ? std::move(host).value() : std::string();
}

}  // namespace rovendal::app
