// How long a window-less start takes: `rovendal-installer --background` on an empty machine
// (Windows set up, nothing of ours installed, so it ends at once) beside an empty program linked
// with libcurl and OpenSSL, run in turn. The emulated machine is set up before each run and
// outside the timing: creating Windows' own folders and registry is no part of a start. Prints each
// side's wall and CPU time (user + system), their ratios, and the machine's load while it ran: on a
// busy machine every start is slower, and the ratio is the figure to read.
//
//   rovendal-bench-startup [--runs N] [--installer PATH]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "platform/machine.h"

namespace fs = std::filesystem;

namespace {

// The load averages over 1, 5 and 15 minutes, as the system gives them.
std::string load_averages() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(in >> one >> five >> fifteen))
    return "unknown";
  return one + ", " + five + ", " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  const fs::path here = fs::path(argv[0]).parent_path();
  std::string installer = (here / "../../app/rovendal-installer").string();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--installer") == 0)
      installer = argv[i + 1];
  }
  const std::string empty = (here / "rovendal-bench-empty-core").string();
  const std::string root =
      (fs::temp_directory_path() / ("rovendal-bench-startup-" + std::to_string(getpid()))).string();
  std::vector<rovendal::bench::Run> program, baseline;
  for (int run = 0; run <= runs; ++run) {  // the first pair warms the caches and is not counted
    fs::remove_all(root);
    fs::create_directories(root);
    if (auto machine = rovendal::platform::open_emulated_machine(root); !machine.ok()) {
      std::fprintf(stderr, "machine: %s\n", machine.error().full_text().c_str());
      return 1;
    }
    auto a = rovendal::bench::time_process({installer, "--background"},
                                           {"ROVENDAL_MACHINE_ROOT=" + root}, "");
    auto b = rovendal::bench::time_process({empty}, {}, "");
    if (!a.ok || !b.ok) {
      std::fprintf(stderr, "a run failed\n");
      fs::remove_all(root);
      return 1;
    }
    if (run > 0) {
      program.push_back(a);
      baseline.push_back(b);
    }
  }
  fs::remove_all(root);
  std::printf("load averages (1, 5, 15 minutes) after the runs: %s\n", load_averages().c_str());
  rovendal::bench::report("window-less start (--background, empty machine)", "installer",
                          "empty program, curl + OpenSSL", program, baseline);
  return 0;
}
