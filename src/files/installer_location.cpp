/*
 * Decides whether the running executable is the one that setup registered. Up to four registry
 * values are read, and each is cleaned into a drive-letter folder. For each folder, the canonical
 * path of the installer executable in it is compared with the running executable's canonical path.
 * installer_state_dir places the state folder beside the accepted executable. Links or other
 * reparse points are refused on the running path, on each candidate that exists, and on the state
 * folder.
 */
#include "files/installer_location.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "files/path_rules.h"
#include "files/reparse_guard.h"

namespace rovendal {

namespace {

using platform::Hive;
using platform::RegistryView;
using platform::WinPath;

struct RegistrationSource {
  RegistryView view;
  std::string_view key;
  std::string_view value;  // empty: the key's default value
};

constexpr std::string_view kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovendal Installer";
constexpr std::string_view kProductKey =
    "SOFTWARE\\Kestrane Technologies Limited\\Rovendal Installer";

// The 64-bit view is read before the 32-bit one. A failure at an earlier source ends the search
// before the later sources are tried.
constexpr std::array<RegistrationSource, 4> kSources = {{
    {RegistryView::view64, kUninstallKey, "InstallLocation"},
    {RegistryView::view64, kProductKey, ""},
    {RegistryView::view32, kUninstallKey, "InstallLocation"},
    {RegistryView::view32, kProductKey, ""},
}};

constexpr std::string_view kNotRegisteredLocation =
    "Run Rovendal Manager from the location selected in setup. Repair or reinstall the setup "
    "package if its Windows registration is missing or incorrect";

// ASCII only, so the check does not depend on locale.
bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Cleans and checks one registered folder: trimmed, one pair of surrounding double quotes removed,
// "/" as "\", an absolute path on a drive letter below its root, every name valid on Windows.
// Answers nothing for an empty registration.
Result<std::optional<std::string>> registered_folder(std::string_view raw) {
  std::string_view text = trim_unicode_white_space(raw);
  if (text.empty())
    return std::optional<std::string>();
  // Requiring size > 1 keeps a lone `"` from being stripped. That single character then fails the
  // drive check below.
  if (text.size() > 1 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  std::string folder(text);
  for (char& c : folder) {
    if (c == '/')
      c = '\\';
  }
  // "C:" and "\\server\share" both fail here; only a drive letter, a colon and a backslash pass.
  if (folder.size() < 3 || !is_ascii_letter(folder[0]) || folder[1] != ':' || folder[2] != '\\') {
    return Error("Registered installer directory must be an absolute local-drive path");
  }
  // Trailing separators are dropped, so "C:\Games\\" keeps "Games", while "C:\" leaves nothing and
  // counts as a drive root.
  std::string_view below_root = std::string_view(folder).substr(3);
  while (!below_root.empty() && below_root.back() == '\\')
    below_root.remove_suffix(1);
  if (below_root.empty())
    return Error("Registered installer directory cannot be a drive root");
  std::size_t start = 0;
  for (;;) {
    // The last name has no following separator. `end` is then npos, and substr takes the rest of
    // the text.
    const std::size_t end = below_root.find('\\', start);
    ROVENDAL_TRY(validate_windows_path_component(below_root.substr(start, end - start)));
    if (end == std::string_view::npos)
      break;
    start = end + 1;
  }
  // The folder is rebuilt as "X:\" followed by the trimmed names, with no trailing separator and
  // the letter's case unchanged.
  return std::optional<std::string>(folder.substr(0, 3) + std::string(below_root));
}

// The folders that setup registered, in lookup order. A missing key or value is skipped; any other
// failure, or a malformed registration, fails the whole search.
Result<std::vector<WinPath>> registered_folders(platform::Registry& registry) {
  std::vector<WinPath> folders;
  for (const RegistrationSource& source : kSources) {
    auto value = registry.get_value(Hive::local_machine, source.key, source.value, source.view);
    if (!value.ok()) {
      if (value.error().kind() == ErrorKind::not_found)
        continue;
      return std::move(value).error();
    }
    ROVENDAL_ASSIGN_OR_RETURN(const std::string text, value->as_text());
    ROVENDAL_ASSIGN_OR_RETURN(const std::optional<std::string> folder, registered_folder(text));
    // An empty registration is skipped, but a malformed one has already failed the search.
    if (folder)
      folders.emplace_back(*folder);
  }
  return folders;
}

// Whether the candidate folder holds the running executable, compared by canonical paths.
Result<bool> holds_running_executable(platform::FileSystem& files, const WinPath& folder,
                                      const std::string& running_key) {
  const WinPath candidate = folder.join(kInstallerExecutableName);
  // Links are followed here, and a missing executable means this folder does not match.
  auto metadata = files.metadata(candidate, true);
  if (!metadata.ok()) {
    if (metadata.error().kind() == ErrorKind::not_found)
      return false;
    return std::move(metadata).error();
  }
  // Reparse points are refused before canonicalizing, so a link cannot make another file seem to
  // match.
  ROVENDAL_TRY(ensure_no_reparse_points(files, candidate));
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath canonical, files.canonicalize(candidate));
  return path_compare_key(canonical.text()) == running_key;
}

}  // namespace

Result<WinPath> registered_installer_executable(platform::Machine& machine) {
  platform::FileSystem& files = machine.files();
  // The path as run is returned; the canonical form is used only for comparing.
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath running, machine.current_executable());
  ROVENDAL_ASSIGN_OR_RETURN(const std::vector<WinPath> folders,
                            registered_folders(machine.registry()));
  ROVENDAL_TRY(ensure_no_reparse_points(files, running));
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath running_canonical, files.canonicalize(running));
  const std::string running_key = path_compare_key(running_canonical.text());
  // The first matching folder ends the search. An error checking an earlier folder ends it before
  // the later folders are checked.
  for (const WinPath& folder : folders) {
    ROVENDAL_ASSIGN_OR_RETURN(const bool matches,
                              holds_running_executable(files, folder, running_key));
    if (matches)
      return running;
  }
  return Error(std::string(kNotRegisteredLocation));
}

Result<WinPath> installer_state_dir(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath executable, registered_installer_executable(machine));
  const std::optional<WinPath> folder = executable.parent();
  if (!folder)
    return Error("Installer executable has no parent directory");
  // The state folder's path is derived from the accepted executable's folder.
  const WinPath state = folder->join(kInstallerStateFolderName);
  ROVENDAL_TRY(ensure_no_reparse_points(machine.files(), state));
  return state;
}

}  // namespace rovendal
