// The diagnostic package's ZIP writer beside Info-ZIP's `zip -6 -r` on the same files, in two
// shapes: five tracker logs of 20 MiB each, which the package redacts before storing them, with
// 2,000 job files of one to four kilobytes; and three logs of 1 GiB, of which the package reads the
// last 64 MiB, with the same job files. The writer goes the package's own way: each log's tail
// read, decoded, redacted and compressed a piece at a time, each job file streamed into its entry.
// Both run as child processes in turns (the order swapped every round), under the peak memory
// runner when it is built beside this program, so that each peak is the program's own; the medians
// of wall time, CPU time, archive size and peak memory are reported with their ratios.
//
//   rovendal-bench-diagnostic-zip [--runs N] [--log-mib N] [--large-runs N] [--large-log-mib N]
//
// Defaults: 5 rounds of 20 MiB logs, 3 rounds of 1,024 MiB logs (0 rounds leave a shape out).

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "bench_must.h"
#include "diagnostics/collection/log_reading.h"
#include "diagnostics/package/package_assembly.h"
#include "diagnostics/package/streamed_entries.h"
#include "diagnostics/zip/zip_archive_writer.h"
#include "diagnostics/zip/zip_entry_name.h"
#include "platform/emulated_paths.h"
#include "platform/machine.h"

extern char** environ;

namespace {

using namespace rovendal;

constexpr unsigned kJobCount = 2'000;
constexpr std::uint64_t kJobFileLimit = 16 * 1024 * 1024;
constexpr const char* kBenchFolder = "C:\\Bench";
constexpr const char* kPackage = "C:\\Out\\package.zip";

using bench::fail;
using bench::must;

void write_file(platform::FileSystem& files, const std::string& path, std::string_view bytes) {
  const platform::WinPath target(path);
  must(files.create_directories(*target.parent()), "create folder for " + path);
  auto file = must(files.open(target, platform::OpenMode::create_or_truncate), "create " + path);
  must(file->write_all(bytes), "write " + path);
  must(file->close(), "close " + path);
}

// Adds every file below `folder` (sorted by name) under `archive_folder`, stored byte for byte.
void add_job_files(platform::FileSystem& files, diagnostics::ZipArchiveWriter& writer,
                   const platform::WinPath& folder, const std::string& archive_folder) {
  auto names = must(files.list_directory(folder), "list " + folder.text());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const platform::WinPath path = folder.join_name(name);
    const auto metadata = must(files.metadata(path, false), "inspect " + path.text());
    const std::string archive_name =
        archive_folder + "/" + diagnostics::sanitize_archive_name(name);
    if (metadata.type == platform::EntryType::directory) {
      add_job_files(files, writer, path, archive_name);
      continue;
    }
    auto reader =
        must(diagnostics::open_file_limited(files, path, kJobFileLimit), "open " + path.text());
    const auto unreadable = must(diagnostics::zip_add_file_bytes(writer, archive_name, reader,
                                                                 metadata.modified_unix_seconds),
                                 "add " + archive_name);
    if (unreadable)
      fail("read " + path.text(), *unreadable);
  }
}

// The child's work: the package's entries written as the package assembly writes them.
int write_package(const std::string& root) {
  auto machine = must(platform::open_emulated_machine(root), "open machine");
  platform::FileSystem& files = machine->files();
  diagnostics::ZipArchiveWriter writer(
      must(files.open(platform::WinPath(kPackage), platform::OpenMode::create_or_truncate),
           "create package"));
  const platform::WinPath logs(std::string(kBenchFolder) + "\\Rovendal");
  auto names = must(files.list_directory(logs), "list logs");
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const platform::WinPath log = logs.join_name(name);
    auto tail = must(diagnostics::LogTailReader::open(files, log), "open " + log.text());
    const auto unreadable = must(
        diagnostics::zip_add_log_tail(writer, "Rovendal/" + name, tail, 1'767'225'600), "add log");
    if (unreadable)
      fail("read " + log.text(), *unreadable);
  }
  add_job_files(files, writer, platform::WinPath(std::string(kBenchFolder) + "\\Jobs"), "Jobs");
  auto file = must(diagnostics::zip_finish(std::move(writer)), "finish");
  must(file->sync(), "sync");
  must(file->close(), "close");
  return 0;
}

struct Measure {
  double wall = 0;     // seconds
  double cpu = 0;      // user + system seconds
  double peak_mb = 0;  // maximum resident set, MiB
  double size_mb = 0;  // archive size, MiB
};

// The peak memory runner beside this program, if it was built.
std::string peak_memory_runner() {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path runner = self.parent_path() / "rovendal-bench-peak-memory";
  return std::filesystem::exists(runner) ? runner.string() : std::string();
}

Measure run_child(std::vector<std::string> arguments, const std::string& directory,
                  const std::string& archive) {
  std::filesystem::remove(archive);
  const std::string runner = peak_memory_runner();
  const std::string peak_file = archive + ".peak";
  if (!runner.empty())
    arguments.insert(arguments.begin(), {runner, peak_file});
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measure measure;
  measure.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  // The runner's own usage includes the program's, which it waited for.
  measure.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  long peak_kib = usage.ru_maxrss;
  if (!runner.empty()) {
    if (FILE* in = std::fopen(peak_file.c_str(), "r")) {
      if (std::fscanf(in, "%ld", &peak_kib) != 1)
        peak_kib = usage.ru_maxrss;
      std::fclose(in);
    }
  }
  measure.peak_mb = peak_kib / 1024.0;
  measure.size_mb = std::filesystem::file_size(archive) / 1048576.0;
  return measure;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One shape: its logs (the last `written_mib` MiB of each log written out, a hole of zeros before
// them up to `log_mib`), the job files, and the rounds of both programs over them.
void run_shape(const std::string& title, int runs, int log_count, std::size_t log_mib,
               std::size_t written_mib) {
  std::string root_pattern =
      (std::filesystem::temp_directory_path() / "rovendal-bench-zip-XXXXXX").string();
  const std::string root = mkdtemp(root_pattern.data());
  {
    auto machine = must(platform::open_emulated_machine(root), "open machine");
    platform::FileSystem& files = machine->files();
    std::printf(
        "\n%s\nWriting %d logs of %zu MiB (the last %zu MiB of each written out) and %u job "
        "files...\n",
        title.c_str(), log_count, log_mib, written_mib, kJobCount);
    const platform::EmulatedPaths host_paths(root);
    for (int i = 1; i <= log_count; ++i) {
      const std::string path =
          std::string(kBenchFolder) + "\\Rovendal\\rovendal-" + std::to_string(i) + ".log";
      write_file(files, path, "");
      const std::string host = must(host_paths.to_host(platform::WinPath(path)), "host path");
      std::filesystem::resize_file(host, (log_mib - written_mib) << 20);
      std::FILE* out = std::fopen(host.c_str(), "ab");
      const std::string text = bench::synthetic_log(written_mib << 20, static_cast<unsigned>(i));
      if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
          std::fclose(out) != 0) {
        std::perror(host.c_str());
        std::exit(1);
      }
    }
    for (unsigned j = 0; j < kJobCount; ++j)
      write_file(files,
                 std::string(kBenchFolder) + "\\Jobs\\Euro Truck Simulator 2\\rovendal_jobs\\" +
                     std::to_string(2020 + j % 7) + "\\job-" + std::to_string(j) + ".json",
                 bench::synthetic_job(j));
    must(files.create_directories(platform::WinPath("C:\\Out")), "create C:\\Out");
  }
  const platform::EmulatedPaths paths(root);
  const std::string bench_dir = must(paths.to_host(platform::WinPath(kBenchFolder)), "host path");
  const std::string ours_archive = must(paths.to_host(platform::WinPath(kPackage)), "host path");
  const std::string zip_archive = root + "/zip-package.zip";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

  std::vector<Measure> ours, zip;
  for (int run = 0; run < runs; ++run) {
    auto run_ours = [&] {
      ours.push_back(run_child({self, "--write-package", root}, bench_dir, ours_archive));
    };
    auto run_zip = [&] {
      zip.push_back(run_child({"/usr/bin/zip", "-6", "-r", "-q", zip_archive, "Rovendal", "Jobs"},
                              bench_dir, zip_archive));
    };
    if (run % 2 == 0) {
      run_ours();
      run_zip();
    } else {
      run_zip();
      run_ours();
    }
    std::printf(
        "round %d: writer %.2f s (cpu %.2f s, %.1f MiB), zip -6 %.2f s (cpu %.2f s, %.1f "
        "MiB)\n",
        run + 1, ours.back().wall, ours.back().cpu, ours.back().peak_mb, zip.back().wall,
        zip.back().cpu, zip.back().peak_mb);
  }

  auto column = [](const std::vector<Measure>& measures, double Measure::*field) {
    std::vector<double> values;
    for (const Measure& m : measures)
      values.push_back(m.*field);
    return median(values);
  };
  std::printf("medians of %d rounds   writer      zip -6     writer/zip\n", runs);
  const struct {
    const char* name;
    double Measure::*field;
    const char* unit;
  } rows[] = {{"wall time", &Measure::wall, "s"},
              {"cpu time", &Measure::cpu, "s"},
              {"archive size", &Measure::size_mb, "MiB"},
              {"peak memory", &Measure::peak_mb, "MiB"}};
  for (const auto& row : rows) {
    const double a = column(ours, row.field);
    const double b = column(zip, row.field);
    std::printf("%-20s %8.2f %-3s %8.2f %-3s %8.3f\n", row.name, a, row.unit, b, row.unit, a / b);
  }
  std::filesystem::remove_all(root);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-package")
    return write_package(argv[2]);
  int runs = 5;
  int large_runs = 3;
  std::size_t log_mib = 20;
  std::size_t large_log_mib = 1024;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (option == "--runs")
      runs = std::max(0, value);
    else if (option == "--log-mib")
      log_mib = static_cast<std::size_t>(std::max(1, value));
    else if (option == "--large-runs")
      large_runs = std::max(0, value);
    else if (option == "--large-log-mib")
      large_log_mib = static_cast<std::size_t>(std::max(1, value));
  }
  if (runs > 0)
    run_shape("Five logs of " + std::to_string(log_mib) + " MiB", runs, 5, log_mib, log_mib);
  // The package reads a log's last 64 MiB; a little more of each is real text, so that the tail
  // starts inside it.
  const std::size_t large_written = std::min<std::size_t>(large_log_mib, 72);
  if (large_runs > 0)
    run_shape("Three logs of " + std::to_string(large_log_mib) + " MiB", large_runs, 3,
              large_log_mib, large_written);
  return 0;
}
