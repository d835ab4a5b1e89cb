#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/processes.h"

namespace rovendal::test_support {

// The machine's real process list, narrowed to the children of this process, so that the programs
// named like a game that other tests on the host start meanwhile are never taken for running games.
class OwnChildProcesses final : public platform::ProcessList {
 public:
  explicit OwnChildProcesses(platform::ProcessList& inner) : inner_(inner) {}

  Result<std::vector<platform::ProcessInfo>> snapshot() override {
    auto all = inner_.snapshot();
    if (!all.ok())
      return all;
    std::vector<platform::ProcessInfo> own;
    for (const platform::ProcessInfo& process : *all) {
      if (parent_of(process.pid) == static_cast<long>(::getpid()))
        own.push_back(process);
    }
    return own;
  }
  std::uint32_t current_process_id() override { return inner_.current_process_id(); }

 private:
  // The fourth field of /proc/PID/stat, after the command name in parentheses; -1 when the
  // process has gone meanwhile (reading its file then fails with "No such process").
  static long parent_of(std::uint32_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    try {
      text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
      return -1;
    }
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 4 > text.size())
      return -1;
    return std::strtol(text.c_str() + close + 4, nullptr, 10);
  }

  platform::ProcessList& inner_;
};

}  // namespace rovendal::test_support
