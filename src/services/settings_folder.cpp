#include "services/settings_folder.h"

namespace rovendal::services {

std::optional<platform::WinPath> roaming_settings_folder(platform::Machine& machine) {
  auto roaming = machine.known_folders().get(platform::KnownFolder::roaming_app_data);
  // A relative folder would put the files wherever the program happens to run.
  if (!roaming.ok() || !roaming->is_absolute())
    return std::nullopt;
  return roaming->join("Rovendal");
}

}  // namespace rovendal::services
