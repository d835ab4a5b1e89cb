#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shell/process_entry.h"

namespace rovendal::app {

// The window host of this build: the GTK/WebKitGTK window when the build has it, otherwise a host
// whose every windowed start fails (and so ends in the start-failure path with exit code 1).
// `machine_root` is the emulated machine's host folder, for mapping Windows paths to host paths;
// `window_test_script` a test build's file of steps that drive the window.
std::unique_ptr<shell::WindowHost> make_window_host(std::string machine_root,
                                                    std::optional<std::string> window_test_script);

// The host folder of the browser engine's profile, "{data folder}\EBWebView" mapped under the
// machine root; empty (the engine's own default) when no folder was chosen or it cannot be mapped.
std::string browser_profile_host_folder(const std::string& machine_root,
                                        const shell::WebviewDataChoice* choice);

}  // namespace rovendal::app
