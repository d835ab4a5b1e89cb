/*
 * Builds the error log's path and appends timestamped, cleaned entries to it. error_log_path takes
 * a base folder, then joins the folder and file names onto it. The base is LOCALAPPDATA when it is
 * an absolute path, else the temporary known folder, else C:\Windows. log_error computes that path
 * and passes it, with the machine's file system and clock, to append_error_log, then turns the
 * outcome into the text shown to the user. sanitize_log_message caps and cleans each message
 * before it is formatted into its single entry.
 */
#include "services/error_log.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/utf8.h"

namespace rovendal::services {

namespace {

constexpr std::size_t kMaxLoggedCharacters = 4096;
constexpr std::string_view kLogFolderName = "Rovendal Installer";
constexpr std::string_view kLogFileName = "error.log";

bool is_control(char32_t c) {
  // This covers the C0 range, DEL and the C1 range; U+FFFD from ill-formed input is not in it and
  // is kept.
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

platform::WinPath log_base_folder(platform::Machine& machine) {
  const std::optional<std::string> local = machine.environment().get("LOCALAPPDATA");
  if (local && !local->empty()) {
    platform::WinPath folder(*local);
    if (folder.is_absolute())
      return folder;
  }
  auto temp = machine.known_folders().get(platform::KnownFolder::temp);
  if (temp.ok())
    return *temp;
  // GetTempPath's own last resort.
  return platform::WinPath("C:\\Windows");
}

}  // namespace

platform::WinPath error_log_path(platform::Machine& machine) {
  return log_base_folder(machine).join(kLogFolderName).join(kLogFileName);
}

std::string sanitize_log_message(std::string_view message) {
  std::string sanitized;
  // Four bytes is the longest UTF-8 encoding of one character; the reserve is only a size hint.
  sanitized.reserve(std::min(message.size(), kMaxLoggedCharacters * 4));
  std::size_t index = 0;
  // count counts decoded characters, not bytes, because decode_utf8_at advances index past each
  // one: "é" takes two bytes but counts once.
  for (std::size_t count = 0; count < kMaxLoggedCharacters && index < message.size(); ++count) {
    const char32_t c = decode_utf8_at(message, index);
    append_utf8(sanitized, is_control(c) ? U' ' : c);
  }
  return sanitized;
}

Result<void> append_error_log(platform::FileSystem& files, Clock& clock,
                              const platform::WinPath& log_path, std::string_view label,
                              std::string_view message) {
  // A path with no parent skips folder creation.
  if (const std::optional<platform::WinPath> folder = log_path.parent()) {
    ROVENDAL_TRY(files.create_directories(*folder));
  }
  const std::int64_t seconds = std::max<std::int64_t>(clock.unix_seconds(), 0);
  // One write per entry, so that entries of processes logging at the same time never interleave.
  const std::string entry =
      fmt::format("[{}] {}: {}\n", seconds, label, sanitize_log_message(message));
  ROVENDAL_ASSIGN_OR_RETURN(auto file, files.open(log_path, platform::OpenMode::append));
  // close is attempted even after a failed write, and a write failure is reported before a close
  // failure.
  auto written = file->write_all(entry);
  auto closed = file->close();
  ROVENDAL_TRY(written);
  return closed;
}

std::string log_error(platform::Machine& machine, std::string_view label,
                      std::string_view message) {
  const platform::WinPath path = error_log_path(machine);
  // A log that cannot be written is not reported; the user still gets the message itself.
  if (!append_error_log(machine.files(), machine.clock(), path, label, message).ok()) {
    return std::string(message);
  }
  // utf8_lossy lets a path that is not valid text still be shown.
  return fmt::format("{} (logged to {})", message, utf8_lossy(path.text()));
}

std::string log_error(platform::Machine& machine, std::string_view label, const Error& error) {
  return log_error(machine, label, error.text());
}

}  // namespace rovendal::services
