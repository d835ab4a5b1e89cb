/*
 * Maps each page command name to how it runs and to a body. The body reads the call's arguments,
 * calls into the tracker, release, update, Steam, settings or diagnostics code with the shared
 * context, and turns the result into a reply. Through READ_ARG, an argument failure returns the
 * reader's rejection before any work is done. Replies take a few shapes: null or error text, a
 * JSON value, or text already built by the release or Steam code. find_command searches the fixed
 * table by exact name, and command_table exposes it whole.
 */
#include "shell/command_table.h"

#include <array>

#include "diagnostics/package/package_commands.h"
#include "diagnostics/package/preflight.h"
#include "releases/release_commands.h"
#include "services/error_log.h"
#include "services/installer_settings.h"
#include "shell/command_reply.h"
#include "shell/platform_info.h"
#include "steam/steam_commands.h"
#include "tracker/install_commands.h"
#include "tracker/tracker_commands.h"
#include "tracker_settings/tracker_settings_commands.h"
#include "update/self_update/apply.h"
#include "update/self_update/check.h"

namespace rovendal::shell {

namespace {

// Declares `decl` from an argument reader, or answers the reader's rejection.
#define READ_ARG(decl, expr)                                            \
  auto ROVENDAL_CONCAT(arg_, __LINE__) = (expr);                        \
  if (!ROVENDAL_CONCAT(arg_, __LINE__).ok())                            \
    return reject_text(ROVENDAL_CONCAT(arg_, __LINE__).error().text()); \
  decl = std::move(ROVENDAL_CONCAT(arg_, __LINE__)).value()

// ---- installer settings, version, platform ----

CommandReply get_settings(const CommandCall& call) {
  // Reads the settings fresh from the registry on each call; nothing is cached here.
  return reply_value(
      services::to_json(services::read_installer_settings(call.context.machine->registry())));
}

CommandReply set_auto_update(const CommandCall& call) {
  // READ_ARG returns from this function with the rejection when the key is missing or not a
  // boolean, so the setting is never written for a bad call.
  READ_ARG(bool enabled, call.args.boolean("enabled"));
  // Unlike set_minimise_on_startup, this setter also receives the callback that creates or removes
  // the logon task.
  return reply_null_or_text(services::set_auto_update(call.context.machine->registry(), enabled,
                                                      call.context.set_startup_registration));
}

CommandReply set_run_on_startup(const CommandCall& call) {
  READ_ARG(bool enabled, call.args.boolean("enabled"));
  return reply_null_or_text(services::set_run_on_startup(call.context.machine->registry(), enabled,
                                                         call.context.set_startup_registration));
}

CommandReply set_minimise_on_startup(const CommandCall& call) {
  READ_ARG(bool enabled, call.args.boolean("enabled"));
  return reply_null_or_text(
      services::set_minimise_on_startup(call.context.machine->registry(), enabled));
}

CommandReply get_installer_version(const CommandCall& call) {
  return reply_value(services::get_installer_version(call.context.machine->test_hooks()));
}

// Takes nothing from the call or its context; the platform info is gathered on its own.
CommandReply get_platform_info_command(const CommandCall&) {
  return reply_value(to_json(get_platform_info()));
}

// ---- releases ----

CommandReply fetch_branches(const CommandCall& call) {
  // The body text for both outcomes comes from reply_text, and only result.ok() decides whether
  // the reply is a success or a rejection.
  const auto result = rovendal::fetch_branches(*call.context.network);
  return CommandReply{result.ok(), reply_text(result)};
}

CommandReply fetch_manifest(const CommandCall& call) {
  // branch must be a JSON string; an empty string passes the reader and goes to the fetch as it
  // is.
  READ_ARG(std::string branch, call.args.text("branch"));
  const auto result = rovendal::fetch_manifest(*call.context.network, branch);
  return CommandReply{result.ok(), reply_text(result)};
}

// ---- tracker installation and game detection ----

CommandReply metadata_or_text(const Result<tracker::InstalledMetadata>& metadata) {
  if (!metadata.ok())
    return reject_text(metadata.error().text());
  return reply_value(tracker::to_json(*metadata));
}

CommandReply install(const CommandCall& call) {
  // Keys are read in this order and the first bad one decides the rejection; a call missing both
  // version and branch is rejected naming version.
  READ_ARG(std::string version, call.args.text("version"));
  READ_ARG(std::string branch, call.args.text("branch"));
  // The three optional keys accept null or absence, so a call may leave out buildId and either
  // game path.
  READ_ARG(auto build_id, call.args.optional_text("buildId"));
  READ_ARG(auto ets2_path, call.args.optional_text("ets2Path"));
  READ_ARG(auto ats_path, call.args.optional_text("atsPath"));
  const tracker::InstallRequest request{std::move(version), std::move(branch), std::move(build_id),
                                        std::move(ets2_path), std::move(ats_path)};
  // Progress reaches the page through call.events while the install runs, and the critical
  // sections let the exit wait for its replacement steps.
  return metadata_or_text(tracker::install_command(
      *call.context.machine, *call.context.network, call.context.critical_sections,
      tracker::install_progress_events(call.events), request));
}

CommandReply rollback(const CommandCall& call) {
  return metadata_or_text(tracker::rollback_command(*call.context.machine, *call.context.network,
                                                    call.context.critical_sections));
}

CommandReply uninstall(const CommandCall& call) {
  READ_ARG(auto ets2_path, call.args.optional_text("ets2Path"));
  READ_ARG(auto ats_path, call.args.optional_text("atsPath"));
  // Unlike install and rollback, uninstall is given no critical sections.
  return reply_null_or_text(tracker::uninstall_command(*call.context.machine, *call.context.network,
                                                       ets2_path, ats_path));
}

// A failure of the rollback lookup answers null, the same as no rollback on offer.
CommandReply get_rollback_info(const CommandCall& call) {
  const auto info =
      tracker::get_rollback_info_command(*call.context.machine, *call.context.network);
  return info ? reply_value(tracker::to_json(*info)) : reply_null();
}

CommandReply read_installed_metadata(const CommandCall& call) {
  const auto metadata =
      tracker::read_installed_metadata_command(*call.context.machine, *call.context.network);
  // When the command gives no metadata, the page gets null instead of a rejection.
  return metadata ? reply_value(tracker::to_json(*metadata)) : reply_null();
}

CommandReply detect_game_paths(const CommandCall& call) {
  return reply_value(tracker::to_json(tracker::detect_game_paths(*call.context.machine)));
}

CommandReply get_game_log_paths(const CommandCall& call) {
  return reply_value(tracker::to_json(tracker::get_game_log_paths(*call.context.machine)));
}

CommandReply game_log_paths_or_text(const Result<tracker::GameLogPaths>& paths) {
  if (!paths.ok())
    return reject_text(paths.error().text());
  return reply_value(tracker::to_json(*paths));
}

CommandReply set_game_log_path(const CommandCall& call) {
  READ_ARG(std::string game_id, call.args.text("gameId"));
  READ_ARG(std::string path, call.args.text("path"));
  return game_log_paths_or_text(tracker::set_game_log_path(*call.context.machine, game_id, path));
}

CommandReply clear_game_log_path(const CommandCall& call) {
  READ_ARG(std::string game_id, call.args.text("gameId"));
  return game_log_paths_or_text(tracker::clear_game_log_path(*call.context.machine, game_id));
}

CommandReply check_games_running(const CommandCall& call) {
  return reply_value(tracker::check_games_running(*call.context.machine));
}

CommandReply get_game_compatibility(const CommandCall& call) {
  READ_ARG(auto ets2_path, call.args.optional_text("ets2Path"));
  READ_ARG(auto ats_path, call.args.optional_text("atsPath"));
  return reply_value(tracker::to_json(
      tracker::get_game_compatibility(*call.context.machine, ets2_path, ats_path)));
}

CommandReply delete_stored_job_data(const CommandCall& call) {
  const auto removed = tracker::delete_stored_job_data_command(*call.context.machine);
  if (!removed.ok())
    return reject_text(removed.error().text());
  return reply_value(*removed);
}

CommandReply detect_v1_installation(const CommandCall& call) {
  return reply_value(tracker::detect_v1_installation_command(*call.context.machine));
}

CommandReply remove_v1_installation(const CommandCall& call) {
  return reply_null_or_text(tracker::remove_v1_installation_command(*call.context.machine));
}

// ---- installer self-update ----

// The update, or null when there is none.
CommandReply summary_or_text(const Result<std::optional<update::InstallerUpdateIndex>>& update) {
  // There are three outcomes: a failure is rejected with its text, no update gives null, and an
  // update gives its summary instead of the whole index.
  if (!update.ok())
    return reject_text(update.error().text());
  if (!update->has_value())
    return reply_null();
  return reply_value(update::installer_update_summary(**update));
}

CommandReply prepare_installer_update(const CommandCall& call) {
  return summary_or_text(
      update::prepare_installer_update(*call.context.machine, *call.context.network));
}

CommandReply get_pending_installer_update(const CommandCall& call) {
  return summary_or_text(
      update::get_pending_installer_update(*call.context.machine, *call.context.network));
}

// On success the hand-over runs and the application ends; no answer reaches the page.
CommandReply apply_installer_update(const CommandCall& call) {
  Result<void> applied =
      update::apply_installer_update(*call.context.machine, *call.context.network);
  if (!applied.ok())
    return reject_text(applied.error().text());
  // Exit with code 0 is requested only after apply_installer_update succeeded; on failure the
  // application keeps running and the page gets the error text.
  call.app.request_exit(0);
  return reply_null();
}

// ---- Steam account and tracker settings ----

CommandReply connect_steam(const CommandCall& call) {
  // The sign-in state put in this context is the same object that cancel_steam_connect acts on,
  // which is how a cancel from the page reaches this running task.
  const steam::SignInContext context{
      *call.context.machine, *call.context.network, *call.context.steam_sign_in,
      call.events,           call.context.open_url, call.context.steam_sign_in_timings};
  const auto connection = steam::connect_steam(context);
  if (!connection.ok())
    return reject_text(connection.error().text());
  // The connection goes out as the text serialize_steam_connection builds, not through
  // reply_value.
  return CommandReply{true, steam::serialize_steam_connection(*connection)};
}

CommandReply cancel_steam_connect(const CommandCall& call) {
  // Wakes a sign-in that waits right now; nothing is remembered for a later one.
  steam::cancel_steam_connect(*call.context.steam_sign_in);
  return reply_null();
}

CommandReply reopen_steam_sign_in(const CommandCall& call) {
  return reply_null_or_text(steam::reopen_steam_sign_in(
      *call.context.machine, *call.context.steam_sign_in, call.context.open_url));
}

// The body logs its own failure under "disconnect Steam", once.
CommandReply disconnect_steam(const CommandCall& call) {
  return reply_null_or_text(steam::disconnect_steam(*call.context.machine));
}

CommandReply get_steam_connection(const CommandCall& call) {
  // Always a success: whatever text get_steam_connection returns is sent as the reply.
  return CommandReply{true, steam::get_steam_connection(*call.context.machine)};
}

CommandReply get_tracker_settings(const CommandCall& call) {
  return reply_value(tracker_settings::to_json(
      tracker_settings::get_tracker_settings(*call.context.machine, *call.context.network)));
}

CommandReply set_tracker_feature(const CommandCall& call) {
  READ_ARG(std::string game_id, call.args.text("gameId"));
  READ_ARG(std::string feature, call.args.text("feature"));
  READ_ARG(bool enabled, call.args.boolean("enabled"));
  // The reply carries the settings view the setter returns, so the page sees the state after the
  // change.
  const auto view = tracker_settings::set_tracker_feature(
      *call.context.machine, *call.context.network, game_id, feature, enabled);
  if (!view.ok())
    return reject_text(view.error().text());
  return reply_value(tracker_settings::to_json(*view));
}

// ---- diagnostic package ----

CommandReply get_diagnostic_preflight(const CommandCall& call) {
  // The preflight and the package both run against the shared task runtime from the context.
  const auto preflight = diagnostics::get_diagnostic_preflight(
      *call.context.machine, *call.context.network, *call.context.tasks);
  if (!preflight.ok())
    return reject_text(preflight.error().text());
  return reply_value(diagnostics::to_json(*preflight));
}

CommandReply create_diagnostic_package(const CommandCall& call) {
  READ_ARG(std::string destination, call.args.text("destination"));
  // continueWithStaleLogs has no default, so leaving it out rejects the call before any package
  // work starts.
  READ_ARG(bool continue_with_stale_logs, call.args.boolean("continueWithStaleLogs"));
  // The shared package state allows one package at a time and remembers where the last one went;
  // reveal_diagnostic_package reads that record.
  const auto package = diagnostics::create_diagnostic_package(
      *call.context.machine, *call.context.network, *call.context.tasks,
      *call.context.diagnostic_packages, destination, continue_with_stale_logs);
  if (!package.ok())
    return reject_text(package.error().text());
  return reply_value(diagnostics::to_json(*package));
}

CommandReply reveal_diagnostic_package(const CommandCall& call) {
  return reply_null_or_text(diagnostics::reveal_diagnostic_package(
      *call.context.machine, *call.context.diagnostic_packages));
}

CommandReply open_tracker_log_directory(const CommandCall& call) {
  return reply_null_or_text(diagnostics::open_tracker_log_directory(*call.context.machine));
}

#undef READ_ARG

using enum CommandRuns;

// The 36 in the array type must match this list, since more initialisers fail to compile.
// find_command compares names exactly and stops at the first match, so each name must be unique;
// with a duplicate, only the earlier entry is ever found.
constexpr std::array<CommandEntry, 36> kCommands{{
    {"get_settings", at_once, get_settings},
    {"set_auto_update", at_once, set_auto_update},
    {"set_run_on_startup", at_once, set_run_on_startup},
    {"set_minimise_on_startup", at_once, set_minimise_on_startup},
    {"get_installer_version", at_once, get_installer_version},
    {"get_platform_info", at_once, get_platform_info_command},
    {"fetch_branches", as_task, fetch_branches},
    {"fetch_manifest", as_task, fetch_manifest},
    {"install", as_task, install},
    {"rollback", at_once, rollback},
    {"uninstall", at_once, uninstall},
    {"get_rollback_info", at_once, get_rollback_info},
    {"read_installed_metadata", at_once, read_installed_metadata},
    {"detect_game_paths", at_once, detect_game_paths},
    {"get_game_log_paths", at_once, get_game_log_paths},
    {"set_game_log_path", at_once, set_game_log_path},
    {"clear_game_log_path", at_once, clear_game_log_path},
    {"check_games_running", at_once, check_games_running},
    {"get_game_compatibility", at_once, get_game_compatibility},
    {"delete_stored_job_data", at_once, delete_stored_job_data},
    {"detect_v1_installation", at_once, detect_v1_installation},
    {"remove_v1_installation", at_once, remove_v1_installation},
    {"prepare_installer_update", as_task, prepare_installer_update},
    {"get_pending_installer_update", at_once, get_pending_installer_update},
    {"apply_installer_update", at_once, apply_installer_update},
    {"connect_steam", as_task, connect_steam},
    {"cancel_steam_connect", at_once, cancel_steam_connect},
    {"reopen_steam_sign_in", at_once, reopen_steam_sign_in},
    {"disconnect_steam", at_once, disconnect_steam},
    {"get_steam_connection", at_once, get_steam_connection},
    {"get_tracker_settings", at_once, get_tracker_settings},
    {"set_tracker_feature", at_once, set_tracker_feature},
    {"get_diagnostic_preflight", as_task, get_diagnostic_preflight},
    {"create_diagnostic_package", as_task, create_diagnostic_package},
    {"reveal_diagnostic_package", at_once, reveal_diagnostic_package},
    {"open_tracker_log_directory", at_once, open_tracker_log_directory},
}};

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const CommandEntry> command_table() {
  return kCommands;
}

const CommandEntry* find_command(std::string_view name) {
  // A linear scan over the table with exact, case-sensitive comparison; for example, "Install"
  // matches nothing, and the caller gets null.
  for (const CommandEntry& entry : kCommands) {
    if (entry.name == name)
      return &entry;
  }
  return nullptr;
}

}  // namespace rovendal::shell
