/*
 * Runs a program as a child under a separate peak memory runner, feeding it input through one pipe
 * and collecting its output from another, and prints comparisons of two sets of such runs.
 * time_process builds the argument and environment lists, spawns, writes all input, and reads
 * output while stamping each line's time. It then waits and takes wall time, CPU time and peak
 * memory from the file the runner leaves behind. report condenses the Run values with median, min
 * and max.
 */
#include "bench_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

extern char** environ;

namespace rovendal::bench {

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // For an even count it takes the mean of the two middle values: {1, 2, 3, 4} gives (2 + 3) / 2 =
  // 2.5, while {1, 5, 9} gives 5.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> seconds_of(const std::vector<Run>& runs) {
  std::vector<double> seconds;
  for (const Run& run : runs)
    seconds.push_back(run.seconds);
  return seconds;
}

std::vector<double> cpu_seconds_of(const std::vector<Run>& runs) {
  std::vector<double> seconds;
  for (const Run& run : runs)
    seconds.push_back(run.cpu_seconds);
  return seconds;
}

long peak_of(const std::vector<Run>& runs) {
  long peak = 0;
  for (const Run& run : runs)
    peak = std::max(peak, run.peak_kib);
  return peak;
}

void print_side(const std::string& name, const std::vector<Run>& runs) {
  const std::vector<double> seconds = seconds_of(runs);
  std::printf("  %-28s median %8.3f s  (min %.3f, max %.3f)  CPU %8.3f s  peak memory %6.1f MiB\n",
              name.c_str(), median(seconds), *std::min_element(seconds.begin(), seconds.end()),
              *std::max_element(seconds.begin(), seconds.end()), median(cpu_seconds_of(runs)),
              static_cast<double>(peak_of(runs)) / 1024.0);
}

}  // namespace

namespace {

// The peak memory runner built beside the benchmarks, which live in one folder.
std::string peak_memory_runner() {
  char self[4096];
  // readlink adds no terminating null, so only length bytes are used.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0)
    return "rovendal-bench-peak-memory";
  const std::string path(self, static_cast<std::size_t>(length));
  // Keeps the directory with its trailing slash, so /a/b/bench becomes
  // /a/b/rovendal-bench-peak-memory.
  return path.substr(0, path.find_last_of('/') + 1) + "rovendal-bench-peak-memory";
}

// The program's peak memory and wall time as the runner wrote them; false when it wrote none.
bool read_runner_figures(const std::string& path, Run& run) {
  bool read = false;
  if (FILE* in = std::fopen(path.c_str(), "r")) {
    // All three figures must be read, in the order peak KiB, wall seconds, CPU seconds.
    read = std::fscanf(in, "%ld %lf %lf", &run.peak_kib, &run.seconds, &run.cpu_seconds) == 3;
    std::fclose(in);
  }
  // The file is removed whether or not it was read, because every run of this process uses the
  // same name and a later run must not read these figures.
  std::remove(path.c_str());
  return read;
}

}  // namespace

Run time_process(const std::vector<std::string>& measured_arguments,
                 const std::vector<std::string>& extra_environment, const std::string& input) {
  // The program runs under the peak memory runner, which times it and reports its own peak.
  const std::string peak_file = "/tmp/rovendal-bench-peak-" + std::to_string(getpid()) + ".txt";
  std::vector<std::string> arguments = {peak_memory_runner(), peak_file};
  arguments.insert(arguments.end(), measured_arguments.begin(), measured_arguments.end());
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry)
    environment.emplace_back(*entry);
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  std::vector<char*> argv, envp;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (const std::string& entry : environment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  int to_child[2], from_child[2];
  // Close-on-exec keeps these descriptors out of the child, except where the file actions
  // duplicate them onto stdin and stdout.
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
    return Run::failed();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  pid_t pid = 0;
  const auto started = std::chrono::steady_clock::now();
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends so that reading from_child reaches end of file once every
  // holder of the child's stdout has exited.
  close(to_child[0]);
  close(from_child[1]);
  Run run;
  if (spawned == 0) {
    for (std::size_t written = 0; written < input.size();) {
      const ssize_t n = write(to_child[1], input.data() + written, input.size() - written);
      if (n <= 0)
        break;
      written += static_cast<std::size_t>(n);
    }
  }
  // Closing the write end gives the child end of file on its standard input; this also runs when
  // the spawn failed.
  close(to_child[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(from_child[0], buffer, sizeof buffer)) > 0;) {
    // Every line completed in this chunk is stamped with the time the chunk arrived.
    const double at =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string_view piece(buffer, static_cast<std::size_t>(n));
    for (std::size_t lines = std::count(piece.begin(), piece.end(), '\n'); lines > 0; --lines)
      run.line_seconds.push_back(at);
    run.output.append(piece);
  }
  close(from_child[0]);
  // Reached only after draining the pipe, whose write end is already closed when nothing was
  // spawned, so in that case the read loop ends at once.
  if (spawned != 0)
    return Run::failed();
  int status = 0;
  waitpid(pid, &status, 0);
  // seconds and cpu_seconds come from the runner's file; the steady clock above only stamps lines.
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && read_runner_figures(peak_file, run);
  return run;
}

void report(const std::string& title, const std::string& name_a, const std::string& name_b,
            const std::vector<Run>& a, const std::vector<Run>& b) {
  std::vector<double> ratios;
  // Runs are paired by index over the shorter list, and a pair whose b side took no time gives a
  // ratio of 0.
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    ratios.push_back(b[i].seconds > 0 ? a[i].seconds / b[i].seconds : 0);
  std::printf("%s, %zu runs each, in turn:\n", title.c_str(), a.size());
  print_side(name_a, a);
  print_side(name_b, b);
  std::printf(
      "  ratio of medians: wall %.2f, CPU %.2f; pairwise wall ratios: median %.2f (min %.2f, "
      "max %.2f)\n",
      median(seconds_of(a)) / median(seconds_of(b)),
      median(cpu_seconds_of(a)) / median(cpu_seconds_of(b)), median(ratios),
      *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()));
  std::fflush(stdout);
}

}  // namespace rovendal::bench
