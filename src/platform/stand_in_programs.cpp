#include "platform/stand_in_programs.h"

#include "platform/name_case.h"

namespace rovendal::platform {

namespace {

// "\\?\C:\x" and "C:/x" name the same program as "C:\x".
std::string program_key(const WinPath& program) {
  std::string text = program.normalized().text();
  // Drops the four-character "\\?\" prefix of a verbatim drive path. For example
  // "\\?\C:\Windows\explorer.exe" becomes "C:\Windows\explorer.exe".
  if (program.prefix_kind() == WinPath::PrefixKind::verbatim_drive)
    text = text.substr(4);
  for (char& c : text) {
    if (c == '/')
      c = '\\';
  }
  return name_case_key(text);
}

}  // namespace

void StandInPrograms::install(const WinPath& program, std::shared_ptr<StandInProgram> stand_in) {
  std::lock_guard lock(mutex_);
  programs_[program_key(program)] = std::move(stand_in);
}

std::shared_ptr<StandInProgram> StandInPrograms::find(const WinPath& program) const {
  std::lock_guard lock(mutex_);
  const auto found = programs_.find(program_key(program));
  return found == programs_.end() ? nullptr : found->second;
}

}  // namespace rovendal::platform
