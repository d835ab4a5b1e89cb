#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rovendal {

// True in test builds (configured with ROVENDAL_TESTING=ON), false in release builds. Code that
// exists only for tests is reached through `if constexpr (kTestBuild)`, so a release build never
// refers to it.
inline constexpr bool kTestBuild = ROVENDAL_TESTING != 0;

// Where a crash point ends the process: the point's name and on which pass (from 1).
struct CrashPlan {
  std::string name;
  long pass = 1;
};

// Everything a test build lets a test steer, in one record. It is read from the environment once,
// when the program starts (the emulated machine reads it with the rest of the host's environment),
// and handed down with the machine; nothing reads these settings anywhere else. A release build
// never looks: its record is always empty, and the names are not even compiled in.
struct TestHooks {
  // Service origins and an extra trusted CA in place of the compiled-in addresses.
  std::optional<std::string> release_service_url;
  std::optional<std::string> file_store_url;
  std::optional<std::string> release_store_url;
  std::optional<std::string> steam_openid_url;
  std::optional<std::string> ca_file;  // a host PEM file
  // Ends the process abruptly at a named crash point.
  std::optional<CrashPlan> crash_at;
  // The Windows path the program believes it runs from.
  std::optional<std::string> self_executable;
  // The machine's process list shows only this process's children.
  std::optional<std::uint32_t> process_parent;
  // The running Manager's version in place of the compiled-in one.
  std::optional<std::string> installer_version;
  // A host PEM file of trusted code-signing roots, and the exact signer subject the Manager's
  // updates must carry ("CN=..., O=...").
  std::optional<std::string> codesign_roots;
  std::optional<std::string> expected_signer;
  // A host program run in place of a staged setup program.
  std::optional<std::string> setup_stand_in;
  // A file of steps that drive the real window (see window/window_test_driver_linux.h).
  std::optional<std::string> window_test_script;
  // How long a Steam sign-in waits for the browser.
  std::optional<std::chrono::milliseconds> steam_sign_in_timeout;
  // A pipe on the machine (a Windows path) where a diagnostic package waits until the test has
  // written to it and closed it, so that a second package can be tried while the first runs.
  std::optional<std::string> package_gate;
};

// The value of an environment variable, nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The record a test build reads from `lookup`; empty values count as unset, and a value that does
// not parse (a time-out or process id that is not a positive decimal number) is left out. A crash
// plan "NAME:N" ends at the Nth pass, "NAME" (or an N that is not a positive number) at the first.
// Release builds answer an empty record and never call `lookup`.
TestHooks read_test_hooks(const EnvironmentLookup& lookup);

// This process's own environment, for read_test_hooks.
std::optional<std::string> process_environment_variable(std::string_view name);

// The test-build modes of the command line, which release builds never recognise.
enum class TestMode {
  none,
  list_crash_points,  // print every crash point's name and end
  ipc_stdio,          // the dispatcher over standard input and output, without a window
};
TestMode test_mode_of(std::span<const std::string> arguments);

}  // namespace rovendal
