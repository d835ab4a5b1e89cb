#include "window/framework_operations.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "window/grant.h"

namespace rovendal::window {
namespace {

using nlohmann::json;

shell::CommandReply reply_value(const json& value) {
  return {true, value.dump(-1, ' ', false, json::error_handler_t::replace)};
}

shell::CommandReply reply_error(const std::string& text) {
  return {false, json(text).dump(-1, ' ', false, json::error_handler_t::replace)};
}

std::string text_arg(const json& args, const char* key, std::string fallback = "") {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool bool_arg(const json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

std::vector<FileFilter> filters_arg(const json& args) {
  std::vector<FileFilter> filters;
  auto it = args.find("filters");
  if (it == args.end() || !it->is_array())
    return filters;
  for (const json& entry : *it) {
    if (!entry.is_object())
      continue;
    FileFilter filter{text_arg(entry, "name"), {}};
    auto extensions = entry.find("extensions");
    if (extensions != entry.end() && extensions->is_array()) {
      for (const json& extension : *extensions) {
        if (extension.is_string())
          filter.extensions.push_back(extension.get<std::string>());
      }
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

std::pair<std::string, std::string> split_host_path(const std::string& host_path) {
  std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos)
    return {"", host_path};
  return {slash == 0 ? "/" : host_path.substr(0, slash), host_path.substr(slash + 1)};
}

// The dialog's start folder and proposed name from the page's Windows "defaultPath": a folder
// starts there; a file starts in its folder, and a save dialog proposes its name.
void apply_default_path(FrameworkHost& host, const std::string& windows_path,
                        FileDialogRequest& request) {
  if (windows_path.empty())
    return;
  std::optional<std::string> host_path = host.host_path_of(windows_path);
  if (!host_path)
    return;
  if (host.is_host_folder(*host_path)) {
    request.start_folder = *host_path;
    return;
  }
  auto [folder, name] = split_host_path(*host_path);
  if (!folder.empty() && host.is_host_folder(folder))
    request.start_folder = folder;
  if (request.kind == FileDialogRequest::Kind::save_file && !name.empty()) {
    request.file_name = name;
  }
}

bool is_absolute_windows(const std::string& part) {
  bool drive_rooted = part.size() >= 3 && std::isalpha(static_cast<unsigned char>(part[0])) &&
                      part[1] == ':' && (part[2] == '\\' || part[2] == '/');
  bool unc = part.size() >= 2 && (part[0] == '\\' || part[0] == '/') &&
             (part[1] == '\\' || part[1] == '/');
  return drive_rooted || unc;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

std::string join_windows_path(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty())
      continue;
    if (is_absolute_windows(part) || joined.empty()) {
      joined = part;
    } else if (is_separator(part[0])) {
      // Rooted without a drive: keep only the drive of what came before.
      bool has_drive = joined.size() >= 2 && joined[1] == ':';
      joined = (has_drive ? joined.substr(0, 2) : std::string()) + part;
    } else {
      if (!is_separator(joined.back()))
        joined.push_back('\\');
      joined += part;
    }
  }
  return joined;
}

void FrameworkOperations::handle(const FrameworkOperation& operation, const std::string& args_json,
                                 shell::ReplyCallback reply) {
  json args = json::parse(args_json.empty() ? "{}" : args_json, nullptr, false);
  if (args.is_discarded() || !args.is_object())
    args = json::object();

  std::optional<std::string> url;
  if (operation.module == "opener")
    url = text_arg(args, "url");
  if (std::optional<std::string> refusal = check_grant(operation, url)) {
    reply(reply_error(*refusal));
    return;
  }

  const std::string& module = operation.module;
  const std::string& name = operation.operation;

  if (module == "window") {
    std::string label = text_arg(args, "label", "main");
    if (label != "main") {
      reply(reply_error("window not found: " + label));
    } else if (name == "show") {
      host_.show_window();
      reply(reply_value(nullptr));
    } else if (name == "set_focus") {
      host_.focus_window();
      reply(reply_value(nullptr));
    } else if (name == "is_visible") {
      reply(reply_value(host_.window_visible()));
    } else if (name == "is_focused") {
      reply(reply_value(host_.window_focused()));
    } else if (name == "title") {
      reply(reply_value("Rovendal Manager"));
    } else {  // inner_size
      reply(reply_value({{"width", 1000}, {"height", 650}}));
    }
    return;
  }

  if (module == "event") {
    // Events reach every handler the page registered through its own bridge; the ids only let the
    // page pair listen with unlisten.
    if (name == "listen") {
      reply(reply_value(next_listener_id_++));
    } else {
      reply(reply_value(nullptr));
    }
    return;
  }

  if (module == "dialog" && name == "confirm") {
    ConfirmRequest request{text_arg(args, "title", "Rovendal Manager"), text_arg(args, "message"),
                           text_arg(args, "kind", "info")};
    host_.confirm(request, [reply](bool yes) { reply(reply_value(yes)); });
    return;
  }

  if (module == "dialog") {
    FileDialogRequest request;
    if (name == "save") {
      request.kind = FileDialogRequest::Kind::save_file;
    } else if (bool_arg(args, "directory")) {
      request.kind = FileDialogRequest::Kind::open_folder;
    }
    request.multiple = name == "open" && bool_arg(args, "multiple");
    request.title = text_arg(args, "title");
    request.filters = filters_arg(args);
    apply_default_path(host_, text_arg(args, "defaultPath"), request);
    bool multiple = request.multiple;
    FrameworkHost* host = &host_;
    host_.choose_files(request, [reply, multiple, host](std::vector<std::string> chosen) {
      if (chosen.empty()) {
        reply(reply_value(nullptr));
        return;
      }
      if (!multiple) {
        reply(reply_value(host->windows_path_of(chosen.front())));
        return;
      }
      json paths = json::array();
      for (const std::string& path : chosen)
        paths.push_back(host->windows_path_of(path));
      reply(reply_value(paths));
    });
    return;
  }

  if (module == "path" && name == "resolve_directory") {
    std::string directory = text_arg(args, "directory");
    if (directory != "Desktop") {
      reply(reply_error("The folder " + directory + " is not available"));
      return;
    }
    Result<std::string> desktop = host_.desktop_folder();
    reply(desktop.ok() ? reply_value(*desktop) : reply_error(desktop.error().text()));
    return;
  }

  if (module == "path") {  // join
    std::vector<std::string> parts;
    auto it = args.find("paths");
    if (it != args.end() && it->is_array()) {
      for (const json& part : *it) {
        if (part.is_string())
          parts.push_back(part.get<std::string>());
      }
    }
    reply(reply_value(join_windows_path(parts)));
    return;
  }

  // opener.open_url, its address already checked against the grant's scope.
  Result<void> opened = host_.open_in_browser(*url);
  reply(opened.ok() ? reply_value(nullptr) : reply_error(opened.error().text()));
}

}  // namespace rovendal::window
