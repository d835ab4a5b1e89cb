/*
 * Runs the diagnostic package commands. create_diagnostic_package takes the busy flag in
 * DiagnosticPackageState, checks the destination, then hands environment collection, report
 * collection and package writing to run_blocking; a failure goes to the error log, and a success
 * records the path. reveal_diagnostic_package reads that recorded path back, checks that it is
 * still a file and starts Explorer with it selected. open_tracker_log_directory creates the logs
 * folder under LOCALAPPDATA and opens Explorer there; both Explorer commands start the process
 * detached from the Windows folder.
 */
#include "diagnostics/package/package_commands.h"

#include "base/utf8.h"
#include "base/white_space.h"
#include "diagnostics/collection/collect_diagnostics.h"
#include "diagnostics/collection/diagnostic_environment.h"
#include "services/error_log.h"

namespace rovendal::diagnostics {

namespace {

// Clears the busy flag on every way out of a package run.
class BusyRelease {
 public:
  explicit BusyRelease(DiagnosticPackageState& state) : state_(state) {}
  ~BusyRelease() { state_.finish(); }
  // Copying is deleted so that finish runs exactly once for each successful try_start.
  BusyRelease(const BusyRelease&) = delete;
  BusyRelease& operator=(const BusyRelease&) = delete;

 private:
  DiagnosticPackageState& state_;
};

// Compares the last extension, ignoring ASCII case: "pkg.ZIP" is true, "a.zipx" is false (four
// bytes), and ".zip" is false because its dot is the first character.
bool is_zip_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..")
    return false;
  const std::string_view extension = name.substr(dot + 1);
  if (extension.size() != 3 || !is_valid_utf8(extension))
    return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = extension[i];
    // Only ASCII letters are folded: 'Z' (90) plus 32 gives 'z' (122).
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (lower != "zip"[i])
      return false;
  }
  return true;
}

bool ends_with_separator(std::string_view text) {
  return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

// Explorer is taken from the Windows known folder, not looked up by name.
Result<platform::WinPath> explorer_path(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath windows,
                            machine.known_folders().get(platform::KnownFolder::windows));
  return windows.join("explorer.exe");
}

// The window is hidden and the process is detached, so the command returns without waiting for
// Explorer.
Result<void> start_explorer(platform::Machine& machine, platform::ProcessRequest request) {
  ROVENDAL_ASSIGN_OR_RETURN(request.program, explorer_path(machine));
  request.hide_window = true;
  return machine.runner().spawn_detached(request);
}

// Test builds: when the package gate hook names a pipe on the machine (a Windows path), a package
// waits there, busy flag held, until the test has written to the pipe and closed it. This lets a
// test try a second package while the first one is certainly still running.
void wait_at_test_gate(platform::Machine& machine) {
  // No hook means that normal runs return at once.
  const std::optional<std::string>& gate = machine.test_hooks().package_gate;
  if (!gate)
    return;
  Result<std::unique_ptr<platform::File>> pipe =
      machine.files().open(platform::WinPath(*gate), platform::OpenMode::read_stream);
  // A pipe that cannot be opened means that no wait happens.
  if (!pipe.ok())
    return;
  std::byte buffer[64];
  // Reads until an error or a zero-byte read, which is the end of the stream once the test closes
  // its side.
  while (true) {
    Result<std::size_t> read = (*pipe)->read(buffer);
    if (!read.ok() || *read == 0)
      break;
  }
}

}  // namespace

// For example, C:\Out\pkg.zip gives /select,"C:\Out\pkg.zip".
std::string explorer_select_argument(const platform::WinPath& path) {
  return "/select,\"" + path.text() + "\"";
}

Result<platform::WinPath> validate_package_destination(platform::FileSystem& files,
                                                       std::string_view destination) {
  // Surrounding Unicode white space is removed first, so "  C:\Out\pkg  " goes on as "C:\Out\pkg"
  // and ends as "C:\Out\pkg.zip".
  const std::string_view trimmed = trim_unicode_white_space(destination);
  if (trimmed.empty())
    return Error("Choose where to save the diagnostic package");
  platform::WinPath path{std::string(trimmed)};
  if (!path.is_absolute())
    return Error("The save location must be a full path");
  const std::optional<std::string> name = path.file_name();
  const bool has_zip_extension = name && is_zip_extension(*name);
  // Without a zip extension, a missing name or ".." is refused, because appending ".zip" to it
  // would not name a file.
  if (!has_zip_extension && (!name || *name == ".."))
    return Error("The save location must include a file name");
  const std::string file_name = has_zip_extension ? *name : *name + ".zip";
  if (ends_with_separator(path.text())) {
    // "C:\Out\pkg.zip\" names the file pkg.zip in C:\Out, written without the separator.
    std::optional<platform::WinPath> parent = path.parent();
    if (!parent)
      return Error("The save location must include a file name");
    path = parent->join_name(file_name);
  } else if (!has_zip_extension) {
    // ".zip" is appended to the full text, so "C:\Out\pkg.tar" becomes "C:\Out\pkg.tar.zip".
    path = platform::WinPath(path.text() + ".zip");
  }
  const std::optional<platform::WinPath> parent = path.parent();
  if (!parent)
    return Error("The save location has no folder");
  // The folder must exist and be a directory; a failed lookup counts as missing.
  Result<platform::Metadata> folder = files.metadata(*parent, true);
  if (!folder.ok() || folder->type != platform::EntryType::directory)
    return Error("The selected folder does not exist");
  // An existing file at the path is accepted (the package replaces it); only a folder is refused,
  // and a failed lookup passes.
  Result<platform::Metadata> existing = files.metadata(path, true);
  if (existing.ok() && existing->type == platform::EntryType::directory)
    return Error("The selected file name is a folder");
  return path;
}

Result<DiagnosticPackageResult> create_diagnostic_package(
    platform::Machine& machine, const NetworkConfig& network, Tasks& tasks,
    DiagnosticPackageState& state, std::string_view destination, bool continue_with_stale_logs) {
  // The flag is taken before validation, so a second call fails at once even while the first is
  // still checking its path.
  if (!state.try_start())
    return Error("A diagnostic package is already being created");
  // Built right after the flag is won, so the flag is cleared on the validation error, on the
  // build error and on success alike.
  BusyRelease release(state);
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath path,
                            validate_package_destination(machine.files(), destination));
  // Collection and writing both run inside the lambda given to run_blocking, which holds machine,
  // network and path by reference.
  Result<DiagnosticPackageResult> built = run_blocking<DiagnosticPackageResult>(
      tasks, [&machine, &network, &path, continue_with_stale_logs]() {
        // The gate comes before collection, so the busy flag is already held while a test waits
        // here.
        wait_at_test_gate(machine);
        const DiagnosticEnvironment environment = diagnostic_environment(machine, network);
        DiagnosticReport report = collect_diagnostics(machine, environment);
        return build_diagnostic_package(machine.files(), std::move(report), environment, path,
                                        continue_with_stale_logs);
      });
  if (!built.ok()) {
    // log_error receives the full text of the chain of causes, and its result becomes the returned
    // error.
    return Error(
        services::log_error(machine, "create diagnostic package", built.error().full_text()));
  }
  // The path is recorded only on success, so a failed run leaves the previous package as the one
  // to reveal.
  state.set_last_package(path);
  return built;
}

Result<void> reveal_diagnostic_package(platform::Machine& machine,
                                       const DiagnosticPackageState& state) {
  const std::optional<platform::WinPath> package = state.last_package();
  if (!package)
    return Error("The diagnostic package could not be found");
  // The package may have been moved or deleted since; a folder in its place counts as not found
  // too.
  Result<platform::Metadata> metadata = machine.files().metadata(*package, true);
  if (!metadata.ok() || metadata->type != platform::EntryType::file)
    return Error("The diagnostic package could not be found");
  platform::ProcessRequest request;
  // Explorer reads "/select," and the quoted path as one argument only when the quotes are its
  // own: the argument goes onto the command line exactly as written.
  request.raw_arguments = explorer_select_argument(*package);
  Result<void> started = start_explorer(machine, std::move(request));
  if (!started.ok())
    return Error(services::log_error(machine, "show diagnostic package", started.error()));
  return success();
}

Result<void> open_tracker_log_directory(platform::Machine& machine) {
  constexpr std::string_view kLabel = "open Rovendal logs";
  // LOCALAPPDATA comes from the process environment; when it is unset, the error is logged and
  // nothing is started.
  const std::optional<std::string> local_app_data = machine.environment().get("LOCALAPPDATA");
  if (!local_app_data) {
    return Error(services::log_error(machine, kLabel,
                                     "Windows did not provide a local application-data directory"));
  }
  const platform::WinPath folder = platform::WinPath(*local_app_data).join("Rovendal");
  // Creating the folder first lets Explorer open it even before the tracker has written any log.
  if (Result<void> made = machine.files().create_directories(folder); !made.ok())
    return Error(services::log_error(machine, kLabel, made.error()));
  platform::ProcessRequest request;
  // Unlike reveal, the folder goes in as an ordinary argument list, not as a raw command line.
  request.arguments = {folder.text()};
  if (Result<void> started = start_explorer(machine, std::move(request)); !started.ok())
    return Error(services::log_error(machine, kLabel, started.error()));
  return success();
}

}  // namespace rovendal::diagnostics
