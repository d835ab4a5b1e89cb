/*
 * Answers the page's framework operations: handle parses the JSON arguments into an object,
 * refuses anything outside the window's grant, finds the operation's handler in a table and runs
 * it with an OperationCall bundling host, listener counter, arguments and reply. Handlers read
 * arguments leniently, falling back to defaults for missing or mistyped values, and reply with
 * JSON text; dialogs reply later from the host's callback. Windows paths from the page become host
 * paths for dialogs, and chosen host paths are mapped back.
 */
#include "window/framework_operations.h"

#include <array>
#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

#include "window/grant.h"

namespace rovendal::window {
namespace {

using nlohmann::json;

shell::CommandReply reply_value(const json& value) {
  // Success carries the value as compact JSON; error_handler_t::replace substitutes invalid UTF-8
  // instead of throwing.
  return {true, value.dump(-1, ' ', false, json::error_handler_t::replace)};
}

shell::CommandReply reply_error(const std::string& text) {
  // The error text is sent as a JSON string, so the page receives a quoted message.
  return {false, json(text).dump(-1, ' ', false, json::error_handler_t::replace)};
}

std::string text_arg(const json& args, const char* key, std::string fallback = "") {
  auto it = args.find(key);
  // A missing key and a non-string value both give `fallback`; a number is not converted.
  return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool bool_arg(const json& args, const char* key) {
  auto it = args.find(key);
  // True only for a JSON true; a missing key, the string "true" or a number all give false.
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

// Keeps every object entry of "filters", even one with no name or no usable extensions; non-object
// entries and non-string extensions are dropped.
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
  // Splits at the last slash: "/home/u/a.txt" gives "/home/u" and "a.txt", "/a.txt" gives "/" and
  // "a.txt", and a path with no slash gives an empty folder.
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
  // A Windows path that does not map to a host path leaves the dialog's defaults untouched.
  std::optional<std::string> host_path = host.host_path_of(windows_path);
  if (!host_path)
    return;
  if (host.is_host_folder(*host_path)) {
    request.start_folder = *host_path;
    return;
  }
  auto [folder, name] = split_host_path(*host_path);
  // When the path is not an existing folder, its parent is used only if that exists; the name is
  // still proposed to a save dialog either way.
  if (!folder.empty() && host.is_host_folder(folder))
    request.start_folder = folder;
  if (request.kind == FileDialogRequest::Kind::save_file && !name.empty()) {
    request.file_name = name;
  }
}

bool is_absolute_windows(const std::string& part) {
  // Drive-rooted means a letter, a colon and a separator ("C:\x" or "C:/x"); "C:x" is not absolute
  // and is joined as a relative part. Two leading separators, as in a UNC path, also count as
  // absolute.
  bool drive_rooted = part.size() >= 3 && std::isalpha(static_cast<unsigned char>(part[0])) &&
                      part[1] == ':' && (part[2] == '\\' || part[2] == '/');
  bool unc = part.size() >= 2 && (part[0] == '\\' || part[0] == '/') &&
             (part[1] == '\\' || part[1] == '/');
  return drive_rooted || unc;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// One granted operation as its handler sees it. `reply` is called exactly once.
struct OperationCall {
  FrameworkHost& host;
  // A reference to the owner's counter, so listen's increment persists across calls.
  long long& next_listener_id;
  const json& args;
  const shell::ReplyCallback& reply;
};

using OperationHandler = void (*)(const OperationCall& call);

// ---- window: every operation names the window, and only "main" exists ----

template <OperationHandler body>
void on_main_window(const OperationCall& call) {
  // A missing label means "main"; any other label is refused before the body runs.
  const std::string label = text_arg(call.args, "label", "main");
  if (label != "main") {
    call.reply(reply_error("window not found: " + label));
    return;
  }
  body(call);
}

void show_window(const OperationCall& call) {
  call.host.show_window();
  call.reply(reply_value(nullptr));
}

void focus_window(const OperationCall& call) {
  call.host.focus_window();
  call.reply(reply_value(nullptr));
}

void window_visible(const OperationCall& call) {
  call.reply(reply_value(call.host.window_visible()));
}

void window_focused(const OperationCall& call) {
  call.reply(reply_value(call.host.window_focused()));
}

void window_title(const OperationCall& call) {
  call.reply(reply_value("Rovendal Manager"));
}

void window_inner_size(const OperationCall& call) {
  call.reply(reply_value({{"width", 1000}, {"height", 650}}));
}

// ---- events ----
// Events reach every handler the page registered through its own bridge; the ids only let the
// page pair listen with unlisten.

void listen(const OperationCall& call) {
  // Post-increment: the first listen answers 1, the next 2, and so on for each FrameworkOperations
  // instance; ids are never handed out twice.
  call.reply(reply_value(call.next_listener_id++));
}

void unlisten(const OperationCall& call) {
  // Nothing to release: ids are not tracked, so any id is accepted.
  call.reply(reply_value(nullptr));
}

// ---- dialogs ----

void confirm(const OperationCall& call) {
  ConfirmRequest request{text_arg(call.args, "title", "Rovendal Manager"),
                         text_arg(call.args, "message"), text_arg(call.args, "kind", "info")};
  // The reply is copied into the callback because the OperationCall and the reference it holds do
  // not outlive this function when the dialog answers later.
  call.host.confirm(request, [reply = call.reply](bool yes) { reply(reply_value(yes)); });
}

// Answers the chosen paths as Windows paths: one, a list when several were allowed, or null when
// the dialog was cancelled.
void choose_files(const OperationCall& call, FileDialogRequest request) {
  request.title = text_arg(call.args, "title");
  request.filters = filters_arg(call.args);
  apply_default_path(call.host, text_arg(call.args, "defaultPath"), request);
  const bool multiple = request.multiple;
  // A pointer to the host is captured for the callback, which runs after this call returns; the
  // host must outlive the dialog.
  FrameworkHost* host = &call.host;
  call.host.choose_files(request,
                         [reply = call.reply, multiple, host](std::vector<std::string> chosen) {
                           if (chosen.empty()) {
                             reply(reply_value(nullptr));
                             return;
                           }
                           // With multiple off only the first path is answered, as a single
                           // string.
                           if (!multiple) {
                             reply(reply_value(host->windows_path_of(chosen.front())));
                             return;
                           }
                           json paths = json::array();
                           for (const std::string& path : chosen)
                             paths.push_back(host->windows_path_of(path));
                           reply(reply_value(paths));
                         });
}

void open_dialog(const OperationCall& call) {
  FileDialogRequest request;
  if (bool_arg(call.args, "directory"))
    request.kind = FileDialogRequest::Kind::open_folder;
  request.multiple = bool_arg(call.args, "multiple");
  choose_files(call, std::move(request));
}

void save_dialog(const OperationCall& call) {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::save_file;
  choose_files(call, std::move(request));
}

// ---- paths ----

void resolve_directory(const OperationCall& call) {
  const std::string directory = text_arg(call.args, "directory");
  // Only "Desktop" is resolved; any other name, or none, is refused with its text.
  if (directory != "Desktop") {
    call.reply(reply_error("The folder " + directory + " is not available"));
    return;
  }
  Result<std::string> desktop = call.host.desktop_folder();
  call.reply(desktop.ok() ? reply_value(*desktop) : reply_error(desktop.error().text()));
}

void join_paths(const OperationCall& call) {
  std::vector<std::string> parts;
  auto it = call.args.find("paths");
  if (it != call.args.end() && it->is_array()) {
    for (const json& part : *it) {
      // Non-string entries are skipped, so they neither extend nor reset the path.
      if (part.is_string())
        parts.push_back(part.get<std::string>());
    }
  }
  call.reply(reply_value(join_windows_path(parts)));
}

// ---- opener ----

// The address was already checked against the grant's scope.
void open_url(const OperationCall& call) {
  Result<void> opened = call.host.open_in_browser(text_arg(call.args, "url"));
  call.reply(opened.ok() ? reply_value(nullptr) : reply_error(opened.error().text()));
}

struct OperationEntry {
  std::string_view module;
  std::string_view operation;
  OperationHandler run;
};

// Every operation of the window's grant, and what answers it.
constexpr std::array kOperations = {
    OperationEntry{"window", "show", on_main_window<show_window>},
    OperationEntry{"window", "set_focus", on_main_window<focus_window>},
    OperationEntry{"window", "is_visible", on_main_window<window_visible>},
    OperationEntry{"window", "is_focused", on_main_window<window_focused>},
    OperationEntry{"window", "title", on_main_window<window_title>},
    OperationEntry{"window", "inner_size", on_main_window<window_inner_size>},
    OperationEntry{"event", "listen", listen},
    OperationEntry{"event", "unlisten", unlisten},
    OperationEntry{"dialog", "open", open_dialog},
    OperationEntry{"dialog", "save", save_dialog},
    OperationEntry{"dialog", "confirm", confirm},
    OperationEntry{"path", "resolve_directory", resolve_directory},
    OperationEntry{"path", "join", join_paths},
    OperationEntry{"opener", "open_url", open_url},
};

const OperationEntry* find_operation(const FrameworkOperation& operation) {
  for (const OperationEntry& entry : kOperations) {
    if (entry.module == operation.module && entry.operation == operation.operation)
      return &entry;
  }
  return nullptr;
}

json args_object(const std::string& args_json) {
  // Empty or unparsable text and any non-object JSON (an array, a number) all become an empty
  // object; with exceptions off, parse marks a failure as discarded instead of throwing, so
  // handlers never see a parse error.
  json args = json::parse(args_json.empty() ? "{}" : args_json, nullptr, false);
  if (args.is_discarded() || !args.is_object())
    return json::object();
  return args;
}

}  // namespace

std::string join_windows_path(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty())
      continue;
    // An absolute part replaces everything, and the first non-empty part starts the result
    // whatever its form: ["C:\a", "b"] gives "C:\a\b", and a following "D:\c" replaces that with
    // "D:\c".
    if (is_absolute_windows(part) || joined.empty()) {
      joined = part;
    } else if (is_separator(part[0])) {
      // Rooted without a drive: keep only the drive of what came before.
      bool has_drive = joined.size() >= 2 && joined[1] == ':';
      // Example: "C:\a\b" followed by "\x" gives "C:\x"; when the result has no drive, the rooted
      // part replaces it whole.
      joined = (has_drive ? joined.substr(0, 2) : std::string()) + part;
    } else {
      // No separator is doubled: "C:\a\" plus "b" gives "C:\a\b"; "C:" plus "b" gives "C:\b".
      if (!is_separator(joined.back()))
        joined.push_back('\\');
      joined += part;
    }
  }
  return joined;
}

void FrameworkOperations::handle(const FrameworkOperation& operation, const std::string& args_json,
                                 shell::ReplyCallback reply) {
  const json args = args_object(args_json);
  std::optional<std::string> url;
  // Only opener calls extract the url, which check_grant needs in order to check the address; for
  // other modules it stays empty.
  if (operation.module == "opener")
    url = text_arg(args, "url");
  if (std::optional<std::string> refusal = check_grant(operation, url)) {
    reply(reply_error(*refusal));
    return;
  }
  const OperationEntry* entry = find_operation(operation);
  if (entry == nullptr) {
    // The grant and the table list the same operations; one granted without a handler is refused.
    reply(reply_error(operation.module + "." + operation.operation + " has no handler"));
    return;
  }
  entry->run(OperationCall{host_, next_listener_id_, args, reply});
}

}  // namespace rovendal::window
