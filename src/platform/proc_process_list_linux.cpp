#include "platform/proc_process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/host_errors_linux.h"

namespace rovendal::platform {

namespace {

std::string base_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool ends_with_exe(std::string_view name) {
  if (name.size() < 4)
    return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".exe";
}

std::optional<std::string> executable_name(const std::string& proc) {
  char target[4096];
  const ssize_t length = readlink((proc + "/exe").c_str(), target, sizeof target - 1);
  if (length <= 0)
    return std::nullopt;
  std::string_view path(target, static_cast<std::size_t>(length));
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted))
    path.remove_suffix(kDeleted.size());
  return base_name(path);
}

std::optional<std::string> first_argument_name(const std::string& proc) {
  std::ifstream file(proc + "/cmdline", std::ios::binary);
  std::string first;
  if (!file || !std::getline(file, first, '\0') || first.empty())
    return std::nullopt;
  return base_name(first);
}

std::optional<std::string> kernel_name(const std::string& proc) {
  std::ifstream file(proc + "/comm");
  std::string name;
  if (!file || !std::getline(file, name) || name.empty())
    return std::nullopt;
  return name;
}

std::optional<std::string> process_name(const std::string& proc) {
  const std::optional<std::string> argument = first_argument_name(proc);
  if (argument && ends_with_exe(*argument))
    return argument;
  if (std::optional<std::string> executable = executable_name(proc))
    return executable;
  if (argument)
    return argument;
  return kernel_name(proc);
}

std::optional<std::uint32_t> parse_pid(std::string_view name) {
  if (name.empty() || name.size() > 9)
    return std::nullopt;
  std::uint32_t pid = 0;
  for (char c : name) {
    if (c < '0' || c > '9')
      return std::nullopt;
    pid = pid * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return pid;
}

class ProcProcessList final : public ProcessList {
 public:
  Result<std::vector<ProcessInfo>> snapshot() override {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("/proc"), closedir);
    if (!dir)
      return last_host_error();
    std::vector<ProcessInfo> processes;
    while (const dirent* entry = readdir(dir.get())) {
      const std::optional<std::uint32_t> pid = parse_pid(entry->d_name);
      if (!pid)
        continue;
      // A process that ends while we look is simply left out.
      std::optional<std::string> name = process_name(std::string("/proc/") + entry->d_name);
      if (name)
        processes.push_back({*pid, std::move(*name)});
    }
    return processes;
  }

  std::uint32_t current_process_id() override { return static_cast<std::uint32_t>(getpid()); }
};

}  // namespace

std::unique_ptr<ProcessList> make_proc_process_list() {
  return std::make_unique<ProcProcessList>();
}

}  // namespace rovendal::platform
