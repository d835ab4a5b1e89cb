#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/dispatcher.h"
#include "window/command_route.h"

namespace rovendal::window {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "zip"
};

// A native file or folder dialog as the page asked for it; paths are host paths.
struct FileDialogRequest {
  enum class Kind { open_file, open_folder, save_file };
  Kind kind = Kind::open_file;
  bool multiple = false;
  std::string title;
  std::vector<FileFilter> filters;
  std::optional<std::string> start_folder;  // host folder to start in
  std::optional<std::string> file_name;     // proposed name (save dialogs)
};

// A yes/no question; `kind` is "info", "warning" or "error".
struct ConfirmRequest {
  std::string title;
  std::string message;
  std::string kind;
};

// What the framework operations need of the window and the machine. The window host implements
// it on the GTK main thread; tests use a fake.
class FrameworkHost {
 public:
  virtual ~FrameworkHost() = default;
  virtual void show_window() = 0;
  virtual void focus_window() = 0;
  virtual bool window_visible() = 0;
  virtual bool window_focused() = 0;
  // Shows the dialog and calls `done` with the chosen host paths (empty when cancelled).
  virtual void choose_files(const FileDialogRequest& request,
                            std::function<void(std::vector<std::string>)> done) = 0;
  virtual void confirm(const ConfirmRequest& request, std::function<void(bool yes)> done) = 0;
  // Windows paths <-> host paths of the emulated machine.
  virtual std::string windows_path_of(const std::string& host_path) = 0;
  virtual std::optional<std::string> host_path_of(const std::string& windows_path) = 0;
  // Whether a host path is an existing folder (a dialog's default place can be either).
  virtual bool is_host_folder(const std::string& host_path) = 0;
  virtual Result<std::string> desktop_folder() = 0;
  virtual Result<void> open_in_browser(const std::string& url) = 0;
};

// Joins Windows path parts as Windows does: an absolute part replaces what came before, a
// rooted part ("\x") keeps only the drive, other parts are added with one "\" between.
std::string join_windows_path(const std::vector<std::string>& parts);

// Answers the page's framework operations ("plugin:<module>|<operation>") under the window's
// grant. Keeps the listener ids it hands out; one instance per window, used on the main thread.
class FrameworkOperations {
 public:
  explicit FrameworkOperations(FrameworkHost& host) : host_(host) {}

  // Checks the grant, then runs the operation. `reply` is called exactly once: at once, or later
  // for dialogs. A refusal answers a JSON string with the refusal text.
  void handle(const FrameworkOperation& operation, const std::string& args_json,
              shell::ReplyCallback reply);

 private:
  FrameworkHost& host_;
  long long next_listener_id_ = 1;
};

}  // namespace rovendal::window
