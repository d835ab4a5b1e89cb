#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/machine.h"
#include "shell/webview_data_folder.h"

namespace rovendal::shell {

// What became of the browser profile ("EBWebView") after the window failed to start.
struct NothingSetAside {};
struct ProfileMovedAside {
  platform::WinPath new_path;
};
struct SetAsideFailed {
  std::string message;  // "could not move {profile} aside: {error}"
};
using SetAsideOutcome = std::variant<NothingSetAside, ProfileMovedAside, SetAsideFailed>;

// "not found ({error})": the engine version when the engine could not be asked.
std::string webview_runtime_version_text(const Error& error);

// "{DisplayVersion} build {CurrentBuild}.{UBR}" from HKLM's Windows NT\CurrentVersion, or
// "unknown" when that key cannot be opened.
std::string windows_version_text(platform::Registry& registry);

// The diagnostic note for support, one line, items joined by " | ".
std::string webview_start_diagnostics(const WebviewDataChoice& choice,
                                      std::string_view failure_text,
                                      std::string_view runtime_version_text,
                                      std::string_view windows_version,
                                      platform::FileSystem& files);

// Renames the chosen folder's real "EBWebView" folder to "EBWebView.unusable-{unix seconds}" so
// the next start begins with fresh data. A link or junction is never moved or followed.
SetAsideOutcome set_aside_webview_data(const WebviewDataChoice& choice, platform::FileSystem& files,
                                       Clock& clock);

// The message box text. `details_saved` tells whether the note reached the error log at
// `log_path`; the text only says the details were saved when they were.
std::string webview_failure_message(const WebviewDataChoice& choice, const SetAsideOutcome& outcome,
                                    const platform::WinPath& log_path, bool details_saved);

// Where the start-failure handling shows its message (a GTK dialog, or standard error).
using ShowErrorMessageBox = std::function<void(const std::string& text)>;

// The whole handling of a window that could not be built: note, set-aside, error log, message
// box. Answers the exit code, 1.
int handle_window_start_failure(platform::Machine& machine, const WebviewDataChoice& choice,
                                std::string_view failure_text,
                                const Result<std::string>& runtime_version,
                                const ShowErrorMessageBox& show_error_message_box);

}  // namespace rovendal::shell
