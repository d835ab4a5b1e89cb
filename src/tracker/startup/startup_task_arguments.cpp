/*
 * Builds and checks the logon task's command line and the schtasks.exe argument lists, and
 * recognises an access-denied report in schtasks output. startup_task_command validates the path's
 * encoding and characters and the command's UTF-16 length before anything is registered. The
 * argument builders wrap the fixed task name and the command in fixed switches.
 * schtasks_refused_access lets unregistering tell a missing task from one it was not allowed to
 * query.
 */
#include "tracker/startup/startup_task_arguments.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "files/path_rules.h"

namespace rovendal::tracker {

namespace {

// C0 controls below 0x20, DEL at 0x7F and the C1 range 0x80 to 0x9F.
bool is_control_character(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Length as Windows counts it: UTF-16 code units.
std::size_t utf16_length(std::string_view utf8) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    // decode_utf8_at advances i past each code point. Code points above 0xFFFF take a surrogate
    // pair, so they count 2, and all others count 1.
    length += decode_utf8_at(utf8, i) > 0xFFFF ? 2 : 1;
  }
  return length;
}

bool has_quote_or_control_character(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = decode_utf8_at(utf8, i);
    if (c == U'"' || is_control_character(c))
      return true;
  }
  return false;
}

std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    // Only ASCII letters are lowered, byte by byte, so multi-byte UTF-8 sequences pass through
    // unchanged.
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace

Result<std::string> startup_task_command(std::string_view executable_path) {
  if (!is_valid_utf8(executable_path)) {
    return not_unicode_error("Installer executable path", utf8_lossy(executable_path));
  }
  if (has_quote_or_control_character(executable_path)) {
    return Error(
        fmt::format("Installer executable path cannot be used in the Rovendal startup "
                    "task: {}",
                    executable_path));
  }
  // Quoting needs no escaping because quotes were refused above. Example: C:\Apps\R\setup.exe
  // gives "C:\Apps\R\setup.exe" --startup, which is 19 + 12 = 31 units.
  std::string command = fmt::format("\"{}\" --startup", executable_path);
  // The limit covers the whole command, including the two quotes, the space and "--startup" (12
  // units), so the path itself may use at most 261 − 12 = 249 units.
  if (utf16_length(command) > kMaxTaskCommandLength) {
    return Error(fmt::format(
        "Rovendal startup task command is longer than the {} characters Task Scheduler accepts",
        kMaxTaskCommandLength));
  }
  return command;
}

std::vector<std::string> create_startup_task_arguments(std::string_view task_command) {
  // /F replaces an existing task, /DELAY 0001:00 waits one minute after logon, and /RL HIGHEST
  // runs with the user's highest privileges. Each string is one argument, so the command after /TR
  // is passed whole.
  return {"/Create", "/F",
          "/SC",     "ONLOGON",
          "/DELAY",  "0001:00",
          "/RL",     "HIGHEST",
          "/TN",     std::string(kStartupTaskName),
          "/TR",     std::string(task_command)};
}

std::vector<std::string> delete_startup_task_arguments() {
  return {"/Delete", "/F", "/TN", std::string(kStartupTaskName)};
}

std::vector<std::string> query_startup_task_arguments() {
  return {"/Query", "/TN", std::string(kStartupTaskName)};
}

bool schtasks_refused_access(const platform::ProcessOutcome& outcome) {
  // Both streams are searched, with ASCII case ignored, for the text or the code, and a match in
  // either is enough.
  for (const std::string* stream : {&outcome.standard_error, &outcome.standard_output}) {
    const std::string lowered = lower_ascii(*stream);
    if (lowered.find("access is denied") != std::string::npos ||
        lowered.find("0x80070005") != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace rovendal::tracker
