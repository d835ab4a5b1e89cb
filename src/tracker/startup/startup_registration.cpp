/*
 * Keeps the per-user logon task in step with a yes/no choice, running schtasks.exe from the system
 * folder and writing to the current user's registry. set_startup_registration first deletes the
 * first-generation Run value in both directions, then registers or unregisters the task.
 * register_startup_from_settings passes it the stored setting. Registering builds and checks the
 * task command before the InstallerExecutable value is written or schtasks runs. Unregistering
 * counts a failed delete as success only when a follow-up query also fails and does not report
 * refused access.
 */
#include "tracker/startup/startup_registration.h"

#include "base/utf8.h"
#include "files/installer_location.h"
#include "files/path_rules.h"
#include "services/installer_settings.h"
#include "tracker/registry_keys.h"
#include "tracker/startup/startup_task_arguments.h"

namespace rovendal::tracker {

namespace {

constexpr std::string_view kLegacyRunValue = "Rovendal";
constexpr std::string_view kInstallerExecutableValue = "InstallerExecutable";

// The Run key is created first, so a missing key needs no separate case. A value that is already
// gone (not_found) counts as success, so repeated calls succeed.
Result<void> delete_legacy_run_value(platform::Registry& registry) {
  ROVENDAL_TRY(
      registry.create_key(platform::Hive::current_user, kRunKey, platform::RegistryView::view64));
  Result<void> deleted = registry.delete_value(platform::Hive::current_user, kRunKey,
                                               kLegacyRunValue, platform::RegistryView::view64);
  if (!deleted.ok() && !deleted.error().has_kind(ErrorKind::not_found))
    return deleted;
  return success();
}

// The program path is joined from the system known folder. The process outcome is returned
// whatever its exit code, and callers judge that code. A failure to resolve the folder or to start
// the process comes back as an error.
Result<platform::ProcessOutcome> run_schtasks(platform::Machine& machine,
                                              std::vector<std::string> arguments) {
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath system,
                            machine.known_folders().get(platform::KnownFolder::system));
  platform::ProcessRequest request;
  request.program = system.join("schtasks.exe");
  request.arguments = std::move(arguments);
  // Started as Windows starts a program by default: no creation flags of ours.
  request.hide_window = false;
  return machine.runner().run(request);
}

Result<void> register_task(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath executable, registered_installer_executable(machine));
  platform::Registry& registry = machine.registry();
  ROVENDAL_TRY(registry.create_key(platform::Hive::current_user, kSettingsKey,
                                   platform::RegistryView::view64));
  // Refuses a path that is not valid UTF-8. startup_task_command then refuses quotes, control
  // characters and over-long commands, all before the settings value below is written.
  if (!is_valid_utf8(executable.text())) {
    return not_unicode_error("Installer executable path", utf8_lossy(executable.text()));
  }
  ROVENDAL_ASSIGN_OR_RETURN(std::string task_command, startup_task_command(executable.text()));
  // The path is recorded only after the command was built, so a refused path leaves no
  // InstallerExecutable value behind. The value is stored in display form, while the task gets the
  // raw text.
  ROVENDAL_TRY(registry.set_value(platform::Hive::current_user, kSettingsKey,
                                  kInstallerExecutableValue,
                                  platform::RegistryValue::string(display_path(executable.text())),
                                  platform::RegistryView::view64));

  ROVENDAL_ASSIGN_OR_RETURN(platform::ProcessOutcome created,
                            run_schtasks(machine, create_startup_task_arguments(task_command)));
  // /F makes create replace an existing task, so a non-zero exit is treated as failure. schtasks
  // output is not inspected here.
  if (created.exit_code != 0)
    return Error("Failed to create the Rovendal startup task");
  return success();
}

Result<void> unregister_task(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(platform::ProcessOutcome deleted,
                            run_schtasks(machine, delete_startup_task_arguments()));
  if (deleted.exit_code == 0)
    return success();

  // The deletion failed, most often because there was no task. Only a query that finds no task
  // proves that; one that was refused access says nothing about it.
  ROVENDAL_ASSIGN_OR_RETURN(platform::ProcessOutcome queried,
                            run_schtasks(machine, query_startup_task_arguments()));
  // Example: the delete exits 1 and the query exits 1 without an access-denied report, so the task
  // is absent and this succeeds. The query exits 0 (task still there) or reports access denied, so
  // this fails.
  if (queried.exit_code != 0 && !schtasks_refused_access(queried))
    return success();
  return Error("Failed to remove the Rovendal startup task");
}

}  // namespace

Result<void> set_startup_registration(platform::Machine& machine, bool register_task_now) {
  // A failure removing the legacy Run value stops here, before the task is touched.
  ROVENDAL_TRY(delete_legacy_run_value(machine.registry()));
  return register_task_now ? register_task(machine) : unregister_task(machine);
}

Result<void> register_startup_from_settings(platform::Machine& machine) {
  // The setting is read at call time; read_installer_settings yields no Result here, so only the
  // registration itself can fail.
  return set_startup_registration(
      machine, services::read_installer_settings(machine.registry()).run_on_startup);
}

}  // namespace rovendal::tracker
