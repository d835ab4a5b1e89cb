/*
 * Reads the test-build settings from an environment lookup and recognises the test-only
 * command-line switches; in a release build both functions answer an empty record or
 * TestMode::none, and none of the hook names are compiled in. read_test_hooks treats an empty
 * value as unset. It parses the numeric hooks through positive_number and leaves out any that
 * fail. crash_plan splits a "NAME:N" plan. process_environment_variable is the lookup over the
 * real process environment.
 */
#include "base/test_hooks.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <limits>

namespace rovendal {

std::optional<std::string> process_environment_variable(std::string_view name) {
  // The view is copied into a std::string because getenv needs a null-terminated name.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

// The one place that knows the hooks' names. Release builds compile none of it, so
// scripts/check-release-build finds none of the names in the program.
#if ROVENDAL_TESTING

namespace {

// A positive decimal number no larger than `limit`, nothing for anything else.
template <typename Number>
std::optional<Number> positive_number(std::string_view text, Number limit) {
  Number value = 0;
  // from_chars must use up the whole text, so "12ms" is rejected, and so are a leading sign or
  // blank, "0", and a number too large for Number (from_chars reports it as out of range).
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() ||
      value < 1 || value > limit) {
    return std::nullopt;
  }
  return value;
}

CrashPlan crash_plan(std::string_view text) {
  // The last colon splits the name from the pass, so "a:b:3" gives name "a:b" and pass 3; with no
  // colon, substr(0, npos) keeps the whole text as the name.
  const std::size_t colon = text.rfind(':');
  CrashPlan plan{std::string(text.substr(0, colon)), 1};
  if (colon != std::string_view::npos) {
    // A pass that does not parse, as in "a:x", keeps the name "a" and falls back to pass 1.
    plan.pass =
        positive_number<long>(text.substr(colon + 1), std::numeric_limits<long>::max()).value_or(1);
  }
  return plan;
}

}  // namespace

TestHooks read_test_hooks(const EnvironmentLookup& lookup) {
  const auto text = [&lookup](std::string_view name) -> std::optional<std::string> {
    std::optional<std::string> value = lookup(name);
    if (!value || value->empty())
      return std::nullopt;
    return value;
  };
  TestHooks hooks;
  hooks.release_service_url = text("ROVENDAL_RELEASE_SERVICE_URL");
  hooks.file_store_url = text("ROVENDAL_FILE_STORE_URL");
  hooks.release_store_url = text("ROVENDAL_RELEASE_STORE_URL");
  hooks.steam_openid_url = text("ROVENDAL_STEAM_OPENID_URL");
  hooks.ca_file = text("ROVENDAL_CA_FILE");
  if (std::optional<std::string> crash_at = text("ROVENDAL_CRASH_AT"))
    hooks.crash_at = crash_plan(*crash_at);
  hooks.self_executable = text("ROVENDAL_SELF_EXE");
  if (std::optional<std::string> parent = text("ROVENDAL_TEST_PROCESS_PARENT"))
    hooks.process_parent = positive_number<std::uint32_t>(*parent, UINT32_MAX);
  hooks.installer_version = text("ROVENDAL_INSTALLER_VERSION");
  hooks.codesign_roots = text("ROVENDAL_CODESIGN_ROOTS");
  hooks.expected_signer = text("ROVENDAL_EXPECTED_SIGNER");
  hooks.setup_stand_in = text("ROVENDAL_SETUP_STAND_IN");
  hooks.window_test_script = text("ROVENDAL_WINDOW_TEST_SCRIPT");
  if (std::optional<std::string> timeout = text("ROVENDAL_STEAM_SIGN_IN_TIMEOUT_MS")) {
    if (auto milliseconds = positive_number<long long>(*timeout, LLONG_MAX))
      hooks.steam_sign_in_timeout = std::chrono::milliseconds(*milliseconds);
  }
  hooks.package_gate = text("ROVENDAL_TEST_PACKAGE_GATE");
  return hooks;
}

TestMode test_mode_of(std::span<const std::string> arguments) {
  // --crash-points is looked for across all arguments first, so it wins over --ipc-stdio wherever
  // either appears.
  for (const std::string& argument : arguments) {
    if (argument == "--crash-points")
      return TestMode::list_crash_points;
  }
  for (const std::string& argument : arguments) {
    if (argument == "--ipc-stdio")
      return TestMode::ipc_stdio;
  }
  return TestMode::none;
}

#else

TestHooks read_test_hooks(const EnvironmentLookup&) {
  return {};
}

TestMode test_mode_of(std::span<const std::string>) {
  return TestMode::none;
}

#endif

}  // namespace rovendal
