/*
 * Shows a Windows toast by starting a hidden Windows PowerShell process whose fixed script reads
 * the title and message from two environment variables. show_toast_notification finds
 * powershell.exe under the system folder, builds the request with toast_process_request and spawns
 * it detached, logging any failure. strip_control_characters cleans both texts first, walking
 * whole UTF-8 sequences so that multi-byte characters are kept intact. toast_texts_of works in the
 * other direction: it recognises the exact argument list and reads the texts back from an
 * environment.
 */
#include "services/toast.h"

#include "services/error_log.h"

namespace rovendal::services {

namespace {

// The length of the UTF-8 sequence starting with `lead`, or 1 for a byte that starts none.
std::size_t sequence_length(unsigned char lead) {
  // Lead bytes C0, C1 and F5 to FF never start a well-formed sequence, and continuation bytes 80
  // to BF start none, so all of them fall through to length 1 and are copied alone.
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 1;
}

}  // namespace

std::string strip_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // C0 controls and DEL are single bytes in UTF-8, so dropping just this byte never cuts a
    // character in half.
    if (lead < 0x20 || lead == 0x7F) {
      ++i;
      continue;
    }
    std::size_t length = sequence_length(lead);
    // A sequence cut off by the end of the text is taken one byte at a time, which keeps the
    // substr and the text[i + 1] read below inside the text; for example, a lone trailing C2 is
    // copied as one byte.
    if (i + length > text.size())
      length = 1;
    // U+0080 to U+009F are the two bytes C2 80 to C2 9F.
    if (length == 2 && lead == 0xC2) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        i += 2;
        continue;
      }
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

// The script is the same on every call and holds no caller text. The title and message enter only
// through the $env lookups, and the [string] cast turns an unset variable into an empty line.
std::string toast_script() {
  std::string script;
  script +=
      "[Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, ContentType "
      "= WindowsRuntime] | Out-Null\n";
  script +=
      "[Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, ContentType = "
      "WindowsRuntime] | Out-Null\n";
  script +=
      "$template = [Windows.UI.Notifications.ToastNotificationManager]::GetTemplateContent("
      "[Windows.UI.Notifications.ToastTemplateType]::ToastText02)\n";
  script += "$template.SelectSingleNode('//text[@id=1]').InnerText = [string]$env:";
  script += kToastTitleVariable;
  script += "\n$template.SelectSingleNode('//text[@id=2]').InnerText = [string]$env:";
  script += kToastMessageVariable;
  script += "\n$toast = [Windows.UI.Notifications.ToastNotification]::new($template)\n";
  script +=
      "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier('Rovendal')."
      "Show($toast)";
  return script;
}

platform::ProcessRequest toast_process_request(const platform::WinPath& powershell,
                                               std::string_view title, std::string_view message) {
  platform::ProcessRequest request;
  request.program = powershell;
  // The script is the last argument, after -Command, so PowerShell runs it as a command string
  // instead of a file.
  request.arguments = {"-NoProfile", "-NonInteractive", "-WindowStyle",
                       "Hidden",     "-Command",        toast_script()};
  request.extra_environment[std::string(kToastTitleVariable)] = strip_control_characters(title);
  request.extra_environment[std::string(kToastMessageVariable)] = strip_control_characters(message);
  request.hide_window = true;
  return request;
}

std::optional<ToastTexts> toast_texts_of(const std::vector<std::string>& arguments,
                                         const std::map<std::string, std::string>& environment) {
  // The reference request uses an arbitrary program and empty texts, because neither changes the
  // arguments. Comparing against it therefore checks the exact switches and the script text, in
  // order.
  const platform::WinPath any_program("powershell.exe");
  if (arguments != toast_process_request(any_program, "", "").arguments)
    return std::nullopt;
  const auto text_of = [&](std::string_view name) {
    auto found = environment.find(std::string(name));
    // A variable missing from the environment reads as empty text, which matches what the script's
    // [string] cast would show.
    return found == environment.end() ? std::string() : found->second;
  };
  return ToastTexts{text_of(kToastTitleVariable), text_of(kToastMessageVariable)};
}

Result<platform::WinPath> windows_powershell_path(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath system,
                            machine.known_folders().get(platform::KnownFolder::system));
  return system.join("WindowsPowerShell\\v1.0\\powershell.exe");
}

void show_toast_notification(platform::Machine& machine, std::string_view title,
                             std::string_view message) {
  Result<platform::WinPath> powershell = windows_powershell_path(machine);
  // A missing system folder takes the same path as a failed spawn. Both are logged once under the
  // same label, and nothing reaches the caller.
  Result<void> started =
      powershell.ok()
          ? machine.runner().spawn_detached(toast_process_request(*powershell, title, message))
          : Result<void>(powershell.error());
  if (!started.ok())
    log_error(machine, "show Windows notification", started.error());
}

}  // namespace rovendal::services
