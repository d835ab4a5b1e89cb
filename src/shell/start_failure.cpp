/*
 * Handles a window whose web view failed to start. handle_window_start_failure builds a one-line
 * note from the failure text, the engine version or its error, the Windows version from the
 * registry and the data folder's state. It then tries to rename the browser profile aside, appends
 * the note plus the outcome to the error log, and shows a message whose wording follows what
 * actually happened. The note is built before the rename, so its folder checks describe the
 * profile as it was at failure. Failed reads degrade to empty text, 0, "unknown" or false; only a
 * failed rename is reported, as SetAsideFailed.
 */
#include "shell/start_failure.h"

#include <fmt/format.h>

#include "services/error_log.h"

namespace rovendal::shell {

namespace {

using platform::EntryType;
using platform::Hive;
using platform::RegistryView;
using platform::ValueType;

constexpr std::string_view kWindowsVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::string text_value_or_empty(platform::Registry& registry, std::string_view name) {
  // Read through the 64-bit registry view, so a 32-bit build sees the system's own values rather
  // than redirected ones.
  auto value =
      registry.get_value(Hive::local_machine, kWindowsVersionKey, name, RegistryView::view64);
  // Only string and expandable-string values count; any other type, a missing value or unreadable
  // text gives "", so a key with no values still formats as " build .0".
  if (!value.ok() || (value->type != ValueType::sz && value->type != ValueType::expand_sz)) {
    return {};
  }
  auto text = value->as_text();
  return text.ok() ? std::move(text).value() : std::string();
}

// UBR is a number only as a 4-byte REG_DWORD of either byte order; anything else counts as 0.
std::uint32_t update_build_revision(platform::Registry& registry) {
  auto value =
      registry.get_value(Hive::local_machine, kWindowsVersionKey, "UBR", RegistryView::view64);
  if (!value.ok() || value->data.size() != 4)
    return 0;
  const auto byte = [&](int i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(value->data[i]));
  };
  if (value->type == ValueType::dword) {
    // Little-endian: data bytes 2B 0C 00 00 give 0x0C2B = 3115.
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  }
  if (value->type == ValueType::dword_big_endian) {
    // Big-endian reverses the order: the same 3115 is stored as 00 00 0C 2B.
    return byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
  }
  return 0;
}

bool is_existing_folder(platform::FileSystem& files, const platform::WinPath& path) {
  // Links are followed here, so a junction pointing to a directory reports as an existing folder
  // in the note.
  auto metadata = files.metadata(path, /*follow_links=*/true);
  return metadata.ok() && metadata->type == EntryType::directory;
}

std::string suffix_for(const SetAsideOutcome& outcome) {
  if (auto* moved = std::get_if<ProfileMovedAside>(&outcome)) {
    return " | old profile moved to " + moved->new_path.text();
  }
  if (auto* failed = std::get_if<SetAsideFailed>(&outcome))
    return " | " + failed->message;
  // NothingSetAside adds nothing to the logged line.
  return {};
}

}  // namespace

std::string webview_runtime_version_text(const Error& error) {
  return fmt::format("not found ({})", error.text());
}

std::string windows_version_text(platform::Registry& registry) {
  auto exists = registry.key_exists(Hive::local_machine, kWindowsVersionKey, RegistryView::view64);
  // A missing or unreadable key gives "unknown" without reading any value.
  if (!exists.ok() || !*exists)
    return "unknown";
  return fmt::format("{} build {}.{}", text_value_or_empty(registry, "DisplayVersion"),
                     text_value_or_empty(registry, "CurrentBuild"),
                     update_build_revision(registry));
}

std::string webview_start_diagnostics(const WebviewDataChoice& choice,
                                      std::string_view failure_text,
                                      std::string_view runtime_version_text,
                                      std::string_view windows_version,
                                      platform::FileSystem& files) {
  std::string note =
      fmt::format("WebView2 failed to start: {} | WebView2 runtime: {} | Windows: {}", failure_text,
                  runtime_version_text, windows_version);
  note += " | " + describe_webview_data_folder(choice);
  // The existence checks appear only when a folder was chosen; the second one checks its profile
  // subfolder.
  if (choice.folder) {
    note += fmt::format(" | folder exists: {}; profile exists: {}",
                        is_existing_folder(files, *choice.folder),
                        is_existing_folder(files, choice.folder->join(kProfileFolderName)));
  }
  if (accounts_differ(choice.process_user, choice.desktop_user)) {
    note +=
        " | Elevated with a different account from the desktop user (another administrator's "
        "credentials or Administrator Protection); WebView2 runs as the desktop user.";
  }
  return note;
}

SetAsideOutcome set_aside_webview_data(const WebviewDataChoice& choice, platform::FileSystem& files,
                                       Clock& clock) {
  if (!choice.folder)
    return NothingSetAside{};
  const platform::WinPath profile = choice.folder->join(kProfileFolderName);
  // Links are not followed and reparse points are rejected, so a junction or symlink in the
  // profile's place is never renamed or followed. A missing or unreadable profile counts as
  // nothing set aside.
  auto metadata = files.metadata(profile, /*follow_links=*/false);
  if (!metadata.ok())
    return NothingSetAside{};
  if (metadata->type != EntryType::directory || metadata->is_reparse_point) {
    return NothingSetAside{};
  }
  // A clock before the epoch is clamped to 0, so the suffix never carries a minus sign. At 1234
  // seconds, for example, the profile becomes "{profile}.unusable-1234".
  const std::int64_t seconds = std::max<std::int64_t>(clock.unix_seconds(), 0);
  const platform::WinPath aside =
      choice.folder->join(fmt::format("{}.unusable-{}", kProfileFolderName, seconds));
  // A failed rename is not retried; its message reaches the log through suffix_for, and the
  // message box gives the restart advice instead.
  Result<void> moved = files.rename(profile, aside);
  if (!moved.ok()) {
    return SetAsideFailed{
        fmt::format("could not move {} aside: {}", profile.text(), moved.error().text())};
  }
  return ProfileMovedAside{aside};
}

std::string webview_failure_message(const WebviewDataChoice& choice, const SetAsideOutcome& outcome,
                                    const platform::WinPath& log_path, bool details_saved) {
  std::string text =
      "Rovendal Manager couldn't open its window because Microsoft Edge WebView2 failed to "
      "start.\n\n";
  if (choice.folder)
    text += "WebView2 data folder:\n" + choice.folder->text() + "\n\n";
  // Only a completed move promises fresh data; nothing set aside and a failed move both lead to
  // the restart and repair advice.
  if (std::holds_alternative<ProfileMovedAside>(outcome)) {
    text +=
        "Its old data has been set aside. Open Rovendal Manager again; it will start with fresh "
        "WebView2 data.\n\n";
  } else {
    text +=
        "Restart Windows and open Rovendal Manager again. If it still fails, repair or reinstall "
        "the Microsoft Edge WebView2 Runtime from Settings > Apps.\n\n";
  }
  // The account paragraph appears only when the process and desktop accounts differ, and it names
  // the desktop user.
  if (accounts_differ(choice.process_user, choice.desktop_user)) {
    text += fmt::format(
        "Rovendal Manager was approved with a different account from the signed-in user ({}). If "
        "this keeps happening, sign in to Windows with an administrator account and open it from "
        "there.\n\n",
        choice.desktop_user->name);
  }
  if (details_saved) {
    text += "Details were saved for Rovendal Support in:\n" + log_path.text();
  } else {
    text +=
        "Details could not be saved for Rovendal Support; the error log could not be written:\n" +
        log_path.text();
  }
  return text;
}

int handle_window_start_failure(platform::Machine& machine, const WebviewDataChoice& choice,
                                std::string_view failure_text,
                                const Result<std::string>& runtime_version,
                                const ShowErrorMessageBox& show_error_message_box) {
  const std::string version_text = runtime_version.ok()
                                       ? runtime_version.value()
                                       : webview_runtime_version_text(runtime_version.error());
  const std::string note =
      webview_start_diagnostics(choice, failure_text, version_text,
                                windows_version_text(machine.registry()), machine.files());
  // The set-aside runs after the note is built, so the logged folder checks show the profile
  // before it was moved.
  const SetAsideOutcome outcome = set_aside_webview_data(choice, machine.files(), machine.clock());
  const platform::WinPath log_path = services::error_log_path(machine);
  // details_saved reflects only whether the append succeeded, so the message never points support
  // to a log entry that was not written.
  const bool details_saved =
      services::append_error_log(machine.files(), machine.clock(), log_path,
                                 "start Rovendal Manager window", note + suffix_for(outcome))
          .ok();
  show_error_message_box(webview_failure_message(choice, outcome, log_path, details_saved));
  // The result is always 1, the same value as kExitFailure, whatever the set-aside or logging
  // outcome.
  return 1;
}

}  // namespace rovendal::shell
