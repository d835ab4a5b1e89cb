#include "platform/win_path.h"

#include <cstddef>
#include <utility>

namespace rovendal::platform {

namespace {

bool is_separator(char c, bool verbatim) {
  return c == '\\' || (!verbatim && c == '/');
}

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_verbatim(WinPath::PrefixKind kind) {
  return kind == WinPath::PrefixKind::verbatim_drive || kind == WinPath::PrefixKind::verbatim_unc ||
         kind == WinPath::PrefixKind::verbatim_other;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view start) {
  if (text.size() < start.size())
    return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    char a = text[i], b = start[i];
    if (a >= 'a' && a <= 'z')
      a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z')
      b = static_cast<char>(b - 'a' + 'A');
    if (a != b)
      return false;
  }
  return true;
}

// Where the next separator (or the end) is, from `from`.
std::size_t find_separator(std::string_view text, std::size_t from, bool verbatim) {
  while (from < text.size() && !is_separator(text[from], verbatim))
    ++from;
  return from;
}

struct Component {
  std::size_t offset;
  std::size_t length;
};

// The parsed shape of a path: prefix length, where the root separator ends and the components.
struct Layout {
  WinPath::PrefixKind kind = WinPath::PrefixKind::none;
  std::size_t prefix_length = 0;
  bool has_root = false;
  bool root_separator = false;  // a separator is written after the prefix
  std::size_t root_end = 0;     // offset after prefix and root separator(s)
  std::vector<Component> components;
};

// "\\server\share" or "\\?\UNC\server\share": the end of the share part starting at `from`.
std::size_t end_of_server_and_share(std::string_view text, std::size_t from, bool verbatim) {
  const std::size_t server_end = find_separator(text, from, verbatim);
  if (server_end >= text.size())
    return server_end;
  return find_separator(text, server_end + 1, verbatim);
}

void parse_prefix(std::string_view text, Layout& layout) {
  using Kind = WinPath::PrefixKind;
  if (text.size() >= 4 && text[0] == '\\' && text[1] == '\\' && text[2] == '?' && text[3] == '\\') {
    const std::string_view rest = text.substr(4);
    if (starts_with_ignoring_case(rest, "UNC\\")) {
      layout.kind = Kind::verbatim_unc;
      layout.prefix_length = end_of_server_and_share(text, 8, true);
    } else if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') {
      layout.kind = Kind::verbatim_drive;
      layout.prefix_length = 6;
    } else {
      layout.kind = Kind::verbatim_other;
      layout.prefix_length = find_separator(text, 4, true);
    }
    return;
  }
  if (text.size() >= 2 && is_separator(text[0], false) && is_separator(text[1], false)) {
    if (text.size() >= 4 && text[2] == '.' && is_separator(text[3], false)) {
      layout.kind = Kind::device;
      layout.prefix_length = find_separator(text, 4, false);
    } else {
      layout.kind = Kind::unc;
      layout.prefix_length = end_of_server_and_share(text, 2, false);
    }
    return;
  }
  if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') {
    layout.kind = Kind::drive;
    layout.prefix_length = 2;
  }
}

Layout parse_layout(std::string_view text) {
  Layout layout;
  parse_prefix(text, layout);
  const bool verbatim = is_verbatim(layout.kind);
  std::size_t position = layout.prefix_length;
  if (position < text.size() && is_separator(text[position], verbatim)) {
    layout.has_root = true;
    layout.root_separator = true;
    ++position;
  }
  // UNC, verbatim and device paths are always rooted, even when nothing follows the prefix.
  if (layout.kind != WinPath::PrefixKind::none && layout.kind != WinPath::PrefixKind::drive) {
    layout.has_root = true;
  }
  layout.root_end = position;
  while (position < text.size()) {
    const std::size_t end = find_separator(text, position, verbatim);
    const std::string_view name = text.substr(position, end - position);
    const bool skipped = name.empty() || (name == "." && !verbatim);
    if (!skipped)
      layout.components.push_back({position, end - position});
    position = end + 1;
  }
  return layout;
}

// "a:" at the start of a component: read at the start of a path, it would be a drive.
bool looks_like_drive(std::string_view component) {
  return component.size() >= 2 && is_ascii_letter(component[0]) && component[1] == ':';
}

std::string normalized_prefix(std::string_view prefix) {
  std::string out(prefix);
  for (char& c : out) {
    if (c == '/')
      c = '\\';
  }
  return out;
}

}  // namespace

WinPath::WinPath(std::string text) : text_(std::move(text)) {}

WinPath::PrefixKind WinPath::prefix_kind() const {
  return parse_layout(text_).kind;
}

std::string WinPath::prefix() const {
  return text_.substr(0, parse_layout(text_).prefix_length);
}

std::optional<char> WinPath::drive_letter() const {
  const Layout layout = parse_layout(text_);
  char letter = 0;
  if (layout.kind == PrefixKind::drive)
    letter = text_[0];
  else if (layout.kind == PrefixKind::verbatim_drive)
    letter = text_[4];
  else
    return std::nullopt;
  if (letter >= 'a' && letter <= 'z')
    letter = static_cast<char>(letter - 'a' + 'A');
  return letter;
}

bool WinPath::has_root() const {
  return parse_layout(text_).has_root;
}

bool WinPath::is_absolute() const {
  const Layout layout = parse_layout(text_);
  return layout.kind != PrefixKind::none && layout.has_root;
}

std::vector<std::string> WinPath::components() const {
  const Layout layout = parse_layout(text_);
  std::vector<std::string> out;
  out.reserve(layout.components.size());
  for (const Component& c : layout.components)
    out.push_back(text_.substr(c.offset, c.length));
  return out;
}

std::optional<std::string> WinPath::file_name() const {
  const Layout layout = parse_layout(text_);
  if (layout.components.empty())
    return std::nullopt;
  const Component& last = layout.components.back();
  return text_.substr(last.offset, last.length);
}

std::optional<WinPath> WinPath::parent() const {
  const Layout layout = parse_layout(text_);
  if (layout.components.empty())
    return std::nullopt;
  // Up to the end of the component before the last one, or up to the root.
  const std::size_t count = layout.components.size();
  std::size_t end = layout.root_end;
  if (count >= 2)
    end = layout.components[count - 2].offset + layout.components[count - 2].length;
  return WinPath(text_.substr(0, end));
}

WinPath WinPath::join(std::string_view relative) const {
  if (relative.empty())
    return *this;
  const WinPath other{std::string(relative)};
  const Layout theirs = parse_layout(other.text_);
  if (theirs.kind != PrefixKind::none)
    return other;
  const Layout ours = parse_layout(text_);
  const bool verbatim = is_verbatim(ours.kind);
  std::string appended(relative);
  if (verbatim) {
    for (char& c : appended) {
      if (c == '/')
        c = '\\';
    }
  }
  if (theirs.has_root)
    return WinPath(text_.substr(0, ours.prefix_length) + appended);
  if (text_.empty())
    return WinPath(std::move(appended));
  return join_name(appended);
}

WinPath WinPath::join_name(std::string_view name) const {
  // An empty folder is the current one, written out so that the name cannot read as a prefix.
  if (text_.empty())
    return WinPath(".\\" + std::string(name));
  const Layout ours = parse_layout(text_);
  const bool verbatim = is_verbatim(ours.kind);
  const bool bare_drive = ours.kind == PrefixKind::drive && !ours.has_root && text_.size() == 2;
  std::string out = text_;
  if (!is_separator(out.back(), verbatim) && !bare_drive)
    out += '\\';
  out += name;
  return WinPath(std::move(out));
}

WinPath WinPath::normalized() const {
  const Layout layout = parse_layout(text_);
  if (is_verbatim(layout.kind))
    return *this;
  const std::string_view written_prefix = std::string_view(text_).substr(0, layout.prefix_length);
  const auto with_prefix = [&](std::string out) {
    if (layout.root_separator || (layout.has_root && !layout.components.empty()))
      out += '\\';
    // "./a:b" is the file "a:b" in the current folder; written "a:b" it would name drive A.
    if (layout.kind == PrefixKind::none && !layout.has_root && !layout.components.empty() &&
        looks_like_drive(std::string_view(text_).substr(layout.components.front().offset,
                                                        layout.components.front().length))) {
      out += ".\\";
    }
    bool first = true;
    for (const Component& c : layout.components) {
      if (!first)
        out += '\\';
      out.append(text_, c.offset, c.length);
      first = false;
    }
    return out;
  };
  std::string out = with_prefix(normalized_prefix(written_prefix));
  // "//?/C:/x" is a UNC path on a server named "?"; with its separators turned, its prefix would
  // read as the verbatim "\\?\C:". A prefix that would change its kind keeps them as written.
  if (parse_layout(out).kind != layout.kind)
    out = with_prefix(std::string(written_prefix));
  return WinPath(std::move(out));
}

}  // namespace rovendal::platform
