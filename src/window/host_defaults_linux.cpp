/*
 * Fills each unset member of HostServices with a Linux default: both path mappings share one
 * EmulatedPaths, the Desktop folder is looked up by opening the emulated machine on every call,
 * and web addresses open through GIO's default handler.
 */
#include "window/host_defaults.h"

#include <gio/gio.h>

#include <memory>

#include "platform/emulated_paths.h"
#include "platform/machine.h"

namespace rovendal::window {

HostServices with_default_host_services(HostServices host, const std::string& machine_root) {
  auto paths = std::make_shared<platform::EmulatedPaths>(machine_root);
  if (!host.windows_path_of) {
    host.windows_path_of = [paths](const std::string& host_path) {
      return paths->to_windows(host_path).text();
    };
  }
  if (!host.host_path_of) {
    host.host_path_of = [paths](const std::string& windows_path) -> std::optional<std::string> {
      Result<std::string> mapped = paths->to_host(platform::WinPath(windows_path));
      // A Windows path that does not map to a host path becomes nullopt, not an error.
      if (!mapped.ok())
        return std::nullopt;
      return std::move(mapped).value();
    };
  }
  if (!host.desktop_folder) {
    host.desktop_folder = [machine_root]() -> Result<std::string> {
      ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<platform::Machine> machine,
                                platform::open_emulated_machine(machine_root));
      ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath desktop,
                                machine->known_folders().get(platform::KnownFolder::desktop));
      return desktop.text();
    };
  }
  if (!host.open_in_browser) {
    host.open_in_browser = [](const std::string& url) -> Result<void> {
      GError* error = nullptr;
      if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error))
        return success();
      // A fallback message covers a failure that set no GError; g_clear_error frees the error and
      // does nothing when it is null.
      Error failure(error != nullptr ? error->message : "no application opens " + url);
      g_clear_error(&error);
      return failure;
    };
  }
  return host;
}

}  // namespace rovendal::window
