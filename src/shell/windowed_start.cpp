#include "shell/windowed_start.h"

#include <cstdio>
#include <memory>
#include <string>

#include "base/stack_thread.h"
#include "services/error_log.h"
#include "services/installer_settings.h"
#include "services/toast.h"
#include "shell/start_failure.h"

namespace rovendal::shell {

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr std::string_view kLeftoverInstallerCopy = "C:\\Rovendal\\rovendal-installer.exe";

void note_unusual_data_folder(platform::Machine& machine, const WebviewDataChoice& choice) {
  if (webview_data_choice_is_unusual(choice)) {
    services::log_error(machine, "WebView2 data folder", describe_webview_data_folder(choice));
  }
}

void reapply_logon_task(platform::Machine& machine, services::StartupServices& services) {
  const services::InstallerSettings settings =
      services::read_installer_settings(machine.registry());
  Result<void> registered = services.set_startup_registration(settings.run_on_startup);
  if (!registered.ok())
    services::log_error(machine, "register Rovendal startup task", registered.error());
}

void announce_installer_update_failure(platform::Machine& machine, std::string_view reason) {
  services::log_error(machine, "apply installer update", reason);
  services::show_toast_notification(
      machine, "Rovendal Manager Update Failed",
      "The previous version of Rovendal Manager is still available. Open "
      "Settings and try the update again.");
}

// After "--installer-updated" only the versions tell whether the setup installed the update: the
// setup may end well without raising the version, and a record that cannot be read proves nothing.
// Either is no success, and the update stays on offer.
void announce_installer_hand_over(const CommandLine& line, platform::Machine& machine,
                                  services::StartupServices& services) {
  if (line.installer_updated) {
    Result<bool> installed = services.installer_update_installed();
    if (!installed.ok()) {
      announce_installer_update_failure(machine, installed.error().text());
      return;
    }
    if (!*installed) {
      announce_installer_update_failure(
          machine, "The silent installer finished but did not install the new Rovendal Manager");
      return;
    }
    services.clear_pending_installer_update().ok();  // a failure is dropped; the toast still shows
    services::show_toast_notification(machine, "Rovendal Manager Updated",
                                      "Rovendal Manager v" +
                                          services::get_installer_version(machine.test_hooks()) +
                                          " is now installed.");
  } else if (line.installer_update_failed) {
    announce_installer_update_failure(machine,
                                      "The silent installer process returned a non-zero exit code");
  }
}

// Builds the application context on a thread with an 8 MiB stack. Answers the exit code when
// that fails (101, with the reason on standard error).
Result<std::unique_ptr<AppContext>> build_app_context(ProcessServices& services, int& exit_code) {
  std::unique_ptr<AppContext> app;
  std::optional<std::string> panic;
  Result<void> thread = run_on_thread_with_stack(kContextThreadStack, [&] {
    try {
      auto created = AppContext::create(services.machine, services.startup, services.network);
      if (created.ok()) {
        app = std::move(created).value();
      } else {
        panic = created.error().text();
      }
    } catch (const std::exception& failure) {
      panic = failure.what();
    } catch (...) {
      panic = "unknown failure";
    }
  });
  exit_code = kExitStartupCrash;
  if (!thread.ok()) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n",
                 thread.error().text().c_str());
    return thread.error();
  }
  if (!app) {
    std::fprintf(stderr,
                 "the generated application context rovendal::shell::AppContext panicked during "
                 "creation: %s\n",
                 panic->c_str());
    return Error(*panic);
  }
  exit_code = kExitSuccess;
  return app;
}

}  // namespace

void remove_leftover_installer_copy(platform::FileSystem& files) {
  const platform::WinPath copy(std::string{kLeftoverInstallerCopy});
  auto metadata = files.metadata(copy, /*follow_links=*/true);
  if (!metadata.ok() || metadata->type == platform::EntryType::directory)
    return;
  files.remove_file(copy).ok();
}

int run_windowed_start(const CommandLine& line, ProcessServices& services) {
  platform::Machine& machine = services.machine;
  const WebviewDataChoice choice = prepare_webview_data_folder(
      machine, services.read_accounts ? services.read_accounts() : AccountFacts{});
  note_unusual_data_folder(machine, choice);
  services::ensure_default_settings(machine.registry());
  remove_leftover_installer_copy(machine.files());
  reapply_logon_task(machine, services.startup);
  const bool minimise_on_startup =
      services::read_installer_settings(machine.registry()).minimise_on_startup;
  // Only keeps the window in sight: an update that cannot be read is not pending.
  const bool update_pending = services.startup.has_pending_installer_update().value_or(false);

  StartFlags flags;
  flags.launched_with_startup = line.startup;
  flags.start_minimised = line.startup && minimise_on_startup && !update_pending &&
                          !line.installer_updated && !line.installer_update_failed;
  announce_installer_hand_over(line, machine, services.startup);

  int exit_code = kExitSuccess;
  auto app = build_app_context(services, exit_code);
  if (!app.ok())
    return exit_code;

  Result<int> ran = services.window.run(**app, WindowLaunch{flags, &choice});
  // The context is left alive on purpose: its threads may still run a task, and the process ends
  // without joining them.
  app->release();
  if (ran.ok())
    return *ran;
  return handle_window_start_failure(
      machine, choice, ran.error().text(), services.window.engine_version(),
      [&](const std::string& text) { services.window.show_error_message_box(text); });
}

}  // namespace rovendal::shell
