/*
 * Lists the host's processes by scanning the numeric entries of /proc. For each pid, an optional
 * parent filter reads /proc/<pid>/stat, and process_name then tries argv[0], the exe link and comm
 * in a fixed order. Each helper reads a separate /proc file and returns nothing when that file
 * cannot be read, so a process that vanishes mid-scan drops out without failing the snapshot.
 */
#include "platform/proc_process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "platform/host_errors_linux.h"

namespace rovendal::platform {

namespace {

// Splits on both separators because argv[0] may hold a Windows path: "C:\games\x.exe" gives
// "x.exe"; a name with no separator is returned whole.
std::string base_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The comparison ignores case, so ".EXE" matches too; names shorter than four bytes never match.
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
  // readlink writes no terminating NUL, so the returned length bounds the view.
  const ssize_t length = readlink((proc + "/exe").c_str(), target, sizeof target - 1);
  // A failed or empty read (no permission, process gone) gives nothing, and the caller moves on to
  // the next source.
  if (length <= 0)
    return std::nullopt;
  std::string_view path(target, static_cast<std::size_t>(length));
  // The kernel appends this marker to the link when the executable file has been removed.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted))
    path.remove_suffix(kDeleted.size());
  return base_name(path);
}

// The text of a small /proc file up to the first `end` character (or its end), read with plain
// system calls: a process list reads two of these for every process. Nothing when the file cannot
// be read or that text is empty.
std::optional<std::string> read_up_to(const std::string& path, char end) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return std::nullopt;
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t count = ::read(file, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; zero (end of file) or another error ends the
    // loop.
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;
    const std::string_view piece(buffer, static_cast<std::size_t>(count));
    const std::size_t stop = piece.find(end);
    text.append(piece.substr(0, stop));
    // When `end` is not in this piece the whole piece was appended and reading goes on.
    if (stop != std::string_view::npos)
      break;
  }
  ::close(file);
  // Empty text counts as unreadable, so callers fall back to their next source.
  if (text.empty())
    return std::nullopt;
  return text;
}

// /proc/<pid>/cmdline separates arguments with NUL bytes, so text up to the first NUL is argv[0].
std::optional<std::string> first_argument_name(const std::string& proc) {
  std::optional<std::string> first = read_up_to(proc + "/cmdline", '\0');
  if (!first)
    return std::nullopt;
  return base_name(*first);
}

std::optional<std::string> kernel_name(const std::string& proc) {
  return read_up_to(proc + "/comm", '\n');
}

// Order: argv[0] ending in ".exe", then the executable's file name, then any argv[0], then comm.
// Example: argv[0] "/opt/x/run.EXE" gives "run.EXE"; argv[0] "sh" with exe "/usr/bin/bash" gives
// "bash".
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

// The parent's pid: the fourth field of /proc/<pid>/stat, after the command name in parentheses
// (which may itself hold spaces and parentheses).
std::optional<std::uint32_t> parent_of(const std::string& proc) {
  const std::optional<std::string> stat = read_up_to(proc + "/stat", '\n');
  if (!stat)
    return std::nullopt;
  // rfind finds the last ')', so parentheses inside the name do not matter. close + 4 skips ") ",
  // the one-letter state and a blank: in "42 (a) b) S 17 ..." it lands on "17".
  const std::size_t close = stat->rfind(')');
  if (close == std::string::npos || close + 4 > stat->size())
    return std::nullopt;
  std::uint64_t parent = 0;
  std::size_t index = close + 4;
  for (; index < stat->size() && (*stat)[index] >= '0' && (*stat)[index] <= '9'; ++index)
    parent = parent * 10 + static_cast<std::uint64_t>((*stat)[index] - '0');
  // No digits at that position gives nothing, as does a value too large for 32 bits.
  if (index == close + 4 || parent > UINT32_MAX)
    return std::nullopt;
  return static_cast<std::uint32_t>(parent);
}

std::optional<std::uint32_t> parse_pid(std::string_view name) {
  // At most nine digits, so pid * 10 cannot overflow 32 bits; entries such as "self" fail the
  // digit check.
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
  explicit ProcProcessList(std::optional<std::uint32_t> only_children_of)
      : only_children_of_(only_children_of) {}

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
      const std::string proc = std::string("/proc/") + entry->d_name;
      // A process whose stat cannot be read yields nothing, which never equals the filter's pid,
      // so it is skipped.
      if (only_children_of_ && parent_of(proc) != only_children_of_)
        continue;
      std::optional<std::string> name = process_name(proc);
      // A process with no readable name is left out.
      if (name)
        processes.push_back({*pid, std::move(*name)});
    }
    return processes;
  }

  std::uint32_t current_process_id() override { return static_cast<std::uint32_t>(getpid()); }

 private:
  // When set, only processes whose parent pid equals this value are listed.
  std::optional<std::uint32_t> only_children_of_;
};

}  // namespace

std::unique_ptr<ProcessList> make_proc_process_list(std::optional<std::uint32_t> only_children_of) {
  return std::make_unique<ProcProcessList>(only_children_of);
}

}  // namespace rovendal::platform
