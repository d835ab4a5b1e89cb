#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovendal::platform {

// A Windows path as text (UTF-8; it may hold bytes that are not valid UTF-8, which stands for a
// name that is not valid Unicode). Parsing follows Windows rules: "C:\x", "C:x" (drive-relative),
// "\x" (rooted), "\\server\share\x" (UNC), "\\?\C:\x" and "\\?\UNC\server\share\x" (verbatim),
// "\\?\Volume{...}\x" (verbatim other), "\\.\device" and relative paths. Both "\" and "/" separate
// components except in verbatim paths, where only "\" does.
class WinPath {
 public:
  enum class PrefixKind {
    none,            // relative, or rooted without a drive ("\x")
    drive,           // "C:"
    unc,             // "\\server\share"
    verbatim_drive,  // "\\?\C:"
    verbatim_unc,    // "\\?\UNC\server\share"
    verbatim_other,  // "\\?\something"
    device,          // "\\.\something"
  };

  WinPath() = default;
  explicit WinPath(std::string text);
  static WinPath parse(std::string_view text) { return WinPath(std::string(text)); }

  // The text exactly as given (or as built by join).
  const std::string& text() const { return text_; }

  PrefixKind prefix_kind() const;
  // The prefix as written ("C:", "\\server\share", "\\?\C:"), empty when there is none.
  std::string prefix() const;
  // The drive letter in upper case for drive and verbatim-drive paths.
  std::optional<char> drive_letter() const;
  // True when a separator follows the prefix (always for UNC and verbatim paths).
  bool has_root() const;
  // Prefix and root: "C:\x", "\\server\share\x", "\\?\C:\x".
  bool is_absolute() const;

  // The components after prefix and root, with empty and "." components left out (".." is kept
  // as a component of its own and never resolved). Verbatim paths keep "." components.
  std::vector<std::string> components() const;

  // The last component, or nothing for a root, a bare prefix or an empty path.
  std::optional<std::string> file_name() const;
  // The path without its last component; nothing when there is no last component.
  std::optional<WinPath> parent() const;
  // Appends a relative path with one "\" between. An absolute `relative` replaces this path, and
  // a rooted one keeps only this path's prefix (Windows' join rules).
  WinPath join(std::string_view relative) const;
  // Appends one entry name as a folder listing gives it, never reading it as a path of its own:
  // a name such as "a:b.json" stays a name in this folder instead of becoming a path on drive A:.
  // `name` must be one name (no separator, not "." or ".."), as FileSystem::list_directory answers.
  WinPath join_name(std::string_view name) const;

  // "C:\a\b" for prefix "C:", root and components a, b: separators normalised to "\", empty and
  // "." components removed (verbatim paths are left unchanged). ".." is not resolved. The result
  // always means the same path: it keeps the prefix kind, root, drive and components, so a
  // relative "./a:b" becomes ".\a:b" (not the drive path "a:b") and a UNC prefix that would read
  // as verbatim with "\" separators ("//?/C:") keeps its separators as written.
  WinPath normalized() const;

  bool operator==(const WinPath& other) const { return text_ == other.text_; }
  bool operator!=(const WinPath& other) const { return text_ != other.text_; }

 private:
  std::string text_;
};

}  // namespace rovendal::platform
