#include "platform/emulated_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "platform/name_case.h"
#include "platform/windows_errors.h"

namespace rovendal::platform {

namespace {

struct DriveAndComponents {
  char letter;
  std::vector<std::string> components;
};

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The letter of a "\\.\C:" device prefix, if that is what it is.
std::optional<char> device_drive_letter(const std::string& prefix) {
  if (prefix.size() == 6 && is_ascii_letter(prefix[4]) && prefix[5] == ':')
    return prefix[4];
  return std::nullopt;
}

// Characters Windows refuses in a file name; "/" also cannot be one host name.
bool is_valid_host_component(std::string_view name) {
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20)
      return false;
    switch (c) {
      case '/':
      case '\\':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        return false;
      default:
        break;
    }
  }
  return true;
}

Result<DriveAndComponents> split_drive(const WinPath& path) {
  using Kind = WinPath::PrefixKind;
  char letter = 0;
  switch (path.prefix_kind()) {
    case Kind::drive:
    case Kind::verbatim_drive:
      letter = *path.drive_letter();
      break;
    case Kind::device: {
      const std::optional<char> device_letter = device_drive_letter(path.prefix());
      if (!device_letter)
        return windows_invalid_name();
      letter = *device_letter;
      break;
    }
    case Kind::none:
      // A rooted path is on the current drive, which is always C: here; the current folder of
      // every drive is its root, so a drive-relative "C:x" is "C:\x" as well.
      if (!path.has_root())
        return windows_invalid_name();
      letter = 'C';
      break;
    case Kind::unc:
    case Kind::verbatim_unc:
      return windows_bad_net_path();
    case Kind::verbatim_other:
      return windows_invalid_name();
  }
  const bool verbatim = path.prefix_kind() == Kind::verbatim_drive;
  std::vector<std::string> components;
  for (std::string& name : path.components()) {
    if (name == "..") {
      if (!components.empty())
        components.pop_back();
      continue;
    }
    if (verbatim && name == ".")
      continue;
    if (!is_valid_host_component(name))
      return windows_invalid_name();
    components.push_back(std::move(name));
  }
  return DriveAndComponents{letter, std::move(components)};
}

std::string join_host(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/')
    out += '/';
  out += name;
  return out;
}

// Whether `candidate`'s case key is `key`. An ASCII name's key is the name in upper case, so
// most names of a folder are compared in place, without working out their keys.
bool has_case_key(std::string_view candidate, std::string_view key) {
  bool ascii = true;
  for (const char c : candidate)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii)
    return name_case_key(candidate) == key;
  if (candidate.size() != key.size())
    return false;
  for (std::size_t index = 0; index < candidate.size(); ++index) {
    const char c = candidate[index];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != key[index])
      return false;
  }
  return true;
}

// What a search of one folder for a name found: whether the folder could be read to its end (or
// to the entry found), and the entry's name when there is one.
struct FolderSearch {
  bool listed = false;
  std::optional<std::string> name;
};

constexpr std::size_t kListingBuffer = 32 * 1024;

// The name of an entry of `folder` equal to `name` ignoring case, if there is one. The folder is
// read with getdents64 straight into one buffer: opendir would add an fstat to every search.
FolderSearch find_ignoring_case(const std::string& folder, std::string_view name) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0)
    return {};
  const std::string wanted = name_case_key(name);
  const auto buffer = std::make_unique_for_overwrite<char[]>(kListingBuffer);
  FolderSearch search;
  for (;;) {
    const ssize_t length = getdents64(descriptor, buffer.get(), kListingBuffer);
    if (length <= 0) {
      search.listed = length == 0;
      break;
    }
    for (ssize_t offset = 0; offset < length;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.get() + offset);
      offset += entry->d_reclen;
      const std::string_view candidate = entry->d_name;
      if (candidate == "." || candidate == ".." || !has_case_key(candidate, wanted))
        continue;
      search.listed = true;
      search.name = std::string(candidate);
      ::close(descriptor);
      return search;
    }
  }
  ::close(descriptor);
  return search;
}

}  // namespace

EmulatedPaths::EmulatedPaths(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/')
    root_.pop_back();
}

std::string EmulatedPaths::drive_folder(char letter) const {
  if (lower(letter) == 'z')
    return "/";
  return root_ + "/drive_" + lower(letter);
}

std::string HostLocation::path() const {
  std::string out = drive_folder;
  for (const std::string& name : names)
    out = join_host(out, name);
  return out;
}

Result<std::string> EmulatedPaths::to_host(const WinPath& path) const {
  ROVENDAL_ASSIGN_OR_RETURN(HostLocation location, locate(path));
  return location.path();
}

namespace {

// The common cases in one or two look-ups: when the path exists as spelled, every folder on the
// way does too, so the walk below would keep every name as given; when only its last name is
// missing, the walk would end at the same folder search. The search opening that folder is what
// shows it is there; anything else (a folder that does not open) takes the walk.
std::optional<HostLocation> locate_quickly(const std::string& drive_folder,
                                           std::vector<std::string>& components) {
  if (components.empty())
    return std::nullopt;
  std::string parent = drive_folder;
  for (std::size_t index = 0; index + 1 < components.size(); ++index)
    parent = join_host(parent, components[index]);
  HostEntryState state;
  if (lstat(join_host(parent, components.back()).c_str(), &state.info) == 0)
    return HostLocation{drive_folder, std::move(components), state};
  state.error = errno;
  if (state.error != ENOENT)
    return std::nullopt;
  FolderSearch found = find_ignoring_case(parent, components.back());
  if (!found.listed)
    return std::nullopt;
  if (found.name) {
    components.back() = std::move(*found.name);
    return HostLocation{drive_folder, std::move(components), std::nullopt};
  }
  return HostLocation{drive_folder, std::move(components), state};
}

}  // namespace

Result<HostLocation> EmulatedPaths::locate(const WinPath& path) const {
  ROVENDAL_ASSIGN_OR_RETURN(DriveAndComponents parts, split_drive(path));
  if (std::optional<HostLocation> quick =
          locate_quickly(drive_folder(parts.letter), parts.components))
    return std::move(*quick);
  HostLocation location{drive_folder(parts.letter), {}, std::nullopt};
  std::string host = location.drive_folder;
  bool resolving = true;
  for (const std::string& name : parts.components) {
    std::string found_name = name;
    std::optional<HostEntryState> examined;
    if (resolving) {
      HostEntryState state;
      if (lstat(join_host(host, name).c_str(), &state.info) == 0) {
        examined = state;
      } else {
        state.error = errno;
        std::optional<std::string> found;
        if (state.error == ENOENT)
          found = find_ignoring_case(host, name).name;
        if (found) {
          found_name = std::move(*found);
        } else {
          resolving = false;  // nothing deeper exists; the rest is used as given
          examined = state;
        }
      }
    }
    host = join_host(host, found_name);
    location.names.push_back(std::move(found_name));
    location.entry = examined;
  }
  return location;
}

WinPath EmulatedPaths::to_windows(std::string_view host_path) const {
  std::string_view rest = host_path;
  char letter = 'Z';
  const std::string drives = root_ + "/drive_";
  if (rest.substr(0, drives.size()) == drives && rest.size() > drives.size() &&
      is_ascii_letter(rest[drives.size()]) &&
      (rest.size() == drives.size() + 1 || rest[drives.size() + 1] == '/')) {
    letter = rest[drives.size()];
    if (letter >= 'a' && letter <= 'z')
      letter = static_cast<char>(letter - 'a' + 'A');
    rest.remove_prefix(drives.size() + 1);
  }
  std::string text(1, letter);
  text += ":\\";
  bool first = true;
  std::size_t position = 0;
  while (position <= rest.size()) {
    std::size_t end = rest.find('/', position);
    if (end == std::string_view::npos)
      end = rest.size();
    const std::string_view name = rest.substr(position, end - position);
    if (!name.empty()) {
      if (!first)
        text += '\\';
      text += name;
      first = false;
    }
    position = end + 1;
  }
  return WinPath(std::move(text));
}

}  // namespace rovendal::platform
