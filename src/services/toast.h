#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/processes.h"

namespace rovendal::services {

// The environment variables through which a toast's title and message reach the script. The text
// never becomes part of the script itself, so nothing in it can be read as PowerShell.
inline constexpr std::string_view kToastTitleVariable = "ROVENDAL_TOAST_TITLE";
inline constexpr std::string_view kToastMessageVariable = "ROVENDAL_TOAST_MESSAGE";

// The text without its control characters (U+0000 to U+001F, U+007F to U+009F dropped, not
// replaced); every other character stays. Ill-formed UTF-8 bytes pass through unchanged.
std::string strip_control_characters(std::string_view text);

// The PowerShell script that shows a two-line toast (template ToastText02, notifier "Rovendal")
// with the title and message taken from the two variables above. Seven lines, "\n" between them.
std::string toast_script();

// The hidden Windows PowerShell process that shows `title` and `message`: `powershell` by its
// absolute path, "-NoProfile -NonInteractive -WindowStyle Hidden -Command <script>", and the two
// texts, control characters stripped, in the child's environment.
platform::ProcessRequest toast_process_request(const platform::WinPath& powershell,
                                               std::string_view title, std::string_view message);

// "{system folder}\WindowsPowerShell\v1.0\powershell.exe".
Result<platform::WinPath> windows_powershell_path(platform::Machine& machine);

struct ToastTexts {
  std::string title;
  std::string message;
};

// The title and message when `arguments` (as powershell.exe reads them, without the program name)
// are exactly those of toast_process_request, taken from the child's `environment`; nothing for
// any other PowerShell run. Lets a stand-in for powershell.exe show the toast natively.
std::optional<ToastTexts> toast_texts_of(const std::vector<std::string>& arguments,
                                         const std::map<std::string, std::string>& environment);

// Starts the toast process without waiting for it. Never fails: a process that cannot be started
// is written to the error log under "show Windows notification" and the caller goes on.
void show_toast_notification(platform::Machine& machine, std::string_view title,
                             std::string_view message);

}  // namespace rovendal::services
