/*
 * Builds, recognizes and starts the detached PowerShell process that installs a staged setup
 * program once the Manager has ended. hand_over_request puts hand_over_script into hidden
 * PowerShell arguments and passes the setup path, the Manager path and the current process id in
 * extra environment variables. hand_over_of reverses this for a given argument list and
 * environment, and it recognizes the run by comparing the embedded script exactly.
 * launch_silent_installer finds the registered Manager executable and Windows PowerShell, then
 * spawns the request without waiting.
 */
#include "update/self_update/hand_over.h"

#include <charconv>

#include "files/installer_location.h"
#include "services/toast.h"
#include "update/self_update/powershell.h"

namespace rovendal::update {

namespace {

// An absent variable gives nullopt, distinct from one that is present but empty; is_blank treats
// the two alike.
std::optional<std::string> variable(const std::map<std::string, std::string>& environment,
                                    std::string_view name) {
  const auto found = environment.find(std::string(name));
  if (found == environment.end())
    return std::nullopt;
  return found->second;
}

bool is_blank(const std::optional<std::string>& text) {
  // A value that is missing, empty, or made only of ASCII whitespace is blank; for example " \t"
  // is blank.
  return !text || text->find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// Only a string made entirely of decimal digits that fits in 32 bits is an id: "1234" gives 1234,
// while "12a", "-5", " 7" and "4294967296" give none.
std::optional<std::uint32_t> process_id(const std::optional<std::string>& text) {
  if (!text || text->empty())
    return std::nullopt;
  std::uint32_t id = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, id);
  if (error != std::errc() || stop != end)
    return std::nullopt;
  return id;
}

}  // namespace

// The script clears the three variables from its own environment before the setup runs, so the
// setup program and the restarted Manager do not inherit them; the wait timeout is built into the
// text, so it is part of what hand_over_of compares.
std::string hand_over_script() {
  return join_statements({
      "$setup = [Environment]::GetEnvironmentVariable('ROVENDAL_UPDATE_SETUP_PATH', 'Process')",
      "$application = [Environment]::GetEnvironmentVariable('ROVENDAL_UPDATE_APPLICATION_PATH', "
      "'Process')",
      "$manager = [Environment]::GetEnvironmentVariable('ROVENDAL_UPDATE_MANAGER_PROCESS_ID', "
      "'Process')",
      "if ([string]::IsNullOrWhiteSpace($setup) -or [string]::IsNullOrWhiteSpace($application)) { "
      "exit 12 }",
      "[Environment]::SetEnvironmentVariable('ROVENDAL_UPDATE_SETUP_PATH', $null, 'Process')",
      "[Environment]::SetEnvironmentVariable('ROVENDAL_UPDATE_APPLICATION_PATH', $null, 'Process')",
      "[Environment]::SetEnvironmentVariable('ROVENDAL_UPDATE_MANAGER_PROCESS_ID', $null, "
      "'Process')",
      "if ($manager -match '^[0-9]+$') { Wait-Process -Id ([int]$manager) -Timeout " +
          std::to_string(kHandOverWaitSeconds) + " -ErrorAction SilentlyContinue }",
      "$process = Start-Process -FilePath $setup -ArgumentList @('/S', '/UPDATE') -Wait -PassThru",
      "$result = if ($process.ExitCode -eq 0) { '--installer-updated' } else { "
      "'--installer-update-failed' }",
      "Start-Process -FilePath $application -ArgumentList $result",
  });
}

platform::ProcessRequest hand_over_request(const platform::WinPath& powershell,
                                           const platform::WinPath& setup,
                                           const platform::WinPath& application,
                                           std::uint32_t manager_process_id) {
  platform::ProcessRequest request;
  request.program = powershell;
  request.arguments = hidden_powershell_arguments(hand_over_script());
  // Paths and the id travel in the environment, so the arguments hold only the script; that text
  // is identical for every hand-over and can be compared whole.
  request.extra_environment[std::string(kHandOverSetupVariable)] = setup.text();
  request.extra_environment[std::string(kHandOverApplicationVariable)] = application.text();
  request.extra_environment[std::string(kHandOverManagerVariable)] =
      std::to_string(manager_process_id);
  request.hide_window = true;
  return request;
}

std::optional<HandOver> hand_over_of(const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::string>& environment) {
  // A script that differs by a single character is not a hand-over.
  if (script_of_hidden_powershell(arguments) != hand_over_script())
    return std::nullopt;
  HandOver hand_over;
  std::optional<std::string> setup = variable(environment, kHandOverSetupVariable);
  std::optional<std::string> application = variable(environment, kHandOverApplicationVariable);
  hand_over.complete = !is_blank(setup) && !is_blank(application);
  hand_over.setup = setup.value_or("");
  hand_over.application = application.value_or("");
  // The id does not count towards complete; an id that does not parse leaves it empty.
  hand_over.manager_process_id = process_id(variable(environment, kHandOverManagerVariable));
  return hand_over;
}

Result<void> launch_silent_installer(platform::Machine& machine, const platform::WinPath& setup) {
  // The Manager path is looked up first, so no process is started when it cannot be found.
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath application,
                            registered_installer_executable(machine));
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath powershell,
                            services::windows_powershell_path(machine));
  return machine.runner().spawn_detached(
      hand_over_request(powershell, setup, application, machine.processes().current_process_id()));
}

}  // namespace rovendal::update
