// The whole program building a diagnostic package on a machine where every log is long.
//
// A fresh emulated machine gets the current tracker's log, five archived tracker logs, both games'
// logs and the installer's error log, each of `--log-mib` MiB (the package reads a log's last
// 64 MiB: the last 72 MiB of each are written out as tracker-like text with the lines the
// collection looks for, a hole of zeros before them), Steam with both games in a second library,
// and `--job-files` stored job files of `--job-mib` MiB. The real `rovendal-installer --ipc-stdio`
// then answers one "create_diagnostic_package", started afresh for every run under the peak memory
// runner, so that the figures are the program's own: wall and CPU time, the package's size and the
// peak resident memory of each run, then their medians and the largest peak.
//
//   rovendal-bench-diagnostic-package [--runs N] [--log-mib N] [--job-files N] [--job-mib N]
//                                     [--installer PATH]
//
// Defaults: 3 runs, logs of 1,024 MiB, 32 job files of 8 MiB; the installer is the one built
// beside this program.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_inputs.h"
#include "bench_must.h"
#include "bench_runs.h"
#include "platform/emulated_paths.h"
#include "platform/machine.h"
#include "platform/registry.h"

namespace {

using namespace rovendal;
namespace fs = std::filesystem;

constexpr const char* kLocal = "C:\\Users\\User\\AppData\\Local";
constexpr const char* kDocuments = "C:\\Users\\User\\Documents";
constexpr const char* kSteam = "C:\\Program Files (x86)\\Steam";
constexpr const char* kLibrary = "D:\\SteamLibrary";
constexpr const char* kEts2 = "D:\\SteamLibrary\\steamapps\\common\\Euro Truck Simulator 2";
constexpr const char* kAts = "D:\\SteamLibrary\\steamapps\\common\\American Truck Simulator";
constexpr const char* kPackage = "C:\\Out\\package.zip";
constexpr std::size_t kWrittenMib = 72;
constexpr int kArchivedLogs = 5;

struct Options {
  int runs = 3;
  std::size_t log_mib = 1024;
  int job_files = 32;
  std::size_t job_mib = 8;
  std::string installer;
};

using bench::must;

std::string at(std::string_view folder, std::string_view rest) {
  return std::string(folder) + "\\" + std::string(rest);
}

class MachineSeed {
 public:
  // A machine with a second drive, D:, for the Steam library.
  explicit MachineSeed(const std::string& root) : paths_(root) {
    fs::create_directories(root + "/drive_d");
    machine_ = must(platform::open_emulated_machine(root), "open machine");
  }

  void file(const std::string& path, std::string_view bytes) {
    const platform::WinPath target(path);
    must(files().create_directories(*target.parent()), "create folder for " + path);
    auto file =
        must(files().open(target, platform::OpenMode::create_or_truncate), "create " + path);
    must(file->write_all(bytes), "write " + path);
    must(file->close(), "close " + path);
  }

  // A log of `mib` MiB: a hole of zeros, then the last kWrittenMib MiB (all of a shorter log) as
  // text, with `last_lines` at its very end.
  void long_log(const std::string& path, std::size_t mib, unsigned seed,
                const std::string& last_lines) {
    file(path, "");
    const std::size_t written = std::min(mib, kWrittenMib) << 20;
    const std::string host = must(paths_.to_host(platform::WinPath(path)), "host path");
    fs::resize_file(host, (mib << 20) - written);
    std::string text = bench::synthetic_log(written - last_lines.size(), seed);
    text.append(last_lines);
    std::FILE* out = std::fopen(host.c_str(), "ab");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
        std::fclose(out) != 0) {
      std::perror(host.c_str());
      std::exit(1);
    }
  }

  void registry_value(platform::Hive hive, const std::string& key, const std::string& name,
                      const platform::RegistryValue& value) {
    must(machine_->registry().set_value(hive, key, name, value, platform::RegistryView::view64),
         "set " + key + "\\" + name);
  }

  platform::FileSystem& files() { return machine_->files(); }

 private:
  platform::EmulatedPaths paths_;
  std::unique_ptr<platform::Machine> machine_;
};

const char* const kTrackerLines =
    "2026-03-07 08:50:00 Rovendal tracker starting version=2.1.0\n"
    "2026-03-07 08:50:01 Game detected id=eut2\n"
    "2026-03-07 08:50:02 [Core] Logged in as 76561198000000005 (Driver One)\n"
    "2026-03-07 08:50:03 Authentication successful - online mode\n"
    "2026-03-07 08:50:04 Rovendal tracker loaded successfully\n";

const char* const kGameLines =
    "00:00:00.001 : Command line: \"D:\\SteamLibrary\\steamapps\\common\\Euro Truck Simulator "
    "2\\bin\\win_x64\\eurotrucks2.exe\"\n"
    "00:00:01.000 : [ufs] Loaded pack set version 1.53.2.4s\n"
    "00:00:01.200 : [fs] device D:\\mods\\krone_trailers.scs mounted to /mod pool.\n"
    "00:00:01.500 : [mods] Active 1 mods (local: 1, workshop: 0)\n"
    "00:00:02.400 : Steam connected - User: Driver One (ID: 76561198000000005)\n";

void seed_machine(const std::string& root, const Options& options) {
  fs::remove_all(root);
  MachineSeed m(root);
  const std::size_t mib = options.log_mib;
  std::printf(
      "Writing 9 logs of %zu MiB (the last %zu MiB of each written out) and %d job files "
      "of %zu MiB...\n",
      mib, std::min(mib, kWrittenMib), options.job_files, options.job_mib);
  std::fflush(stdout);
  m.long_log(at(kLocal, "Rovendal\\rovendal.log"), mib, 1, kTrackerLines);
  for (int i = 1; i <= kArchivedLogs; ++i) {
    m.long_log(at(kLocal, "Rovendal\\archive\\2026-03-0" + std::to_string(i) + ".log"), mib,
               static_cast<unsigned>(1 + i), kTrackerLines);
  }
  m.long_log(at(kDocuments, "Euro Truck Simulator 2\\game.log.txt"), mib, 10, kGameLines);
  m.long_log(at(kDocuments, "American Truck Simulator\\game.log.txt"), mib, 11, kGameLines);
  m.long_log(at(kLocal, "Rovendal Installer\\error.log"), mib, 12, "");

  using platform::Hive;
  m.registry_value(Hive::current_user, "Software\\Valve\\Steam", "SteamPath",
                   platform::RegistryValue::string("c:/program files (x86)/steam"));
  m.file(at(kSteam, "steamapps\\libraryfolders.vdf"),
         "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n}\n");
  m.file(at(kLibrary, "steamapps\\appmanifest_227300.acf"),
         "\"AppState\"\n{\n\t\"installdir\"\t\t\"Euro Truck Simulator 2\"\n"
         "\t\"buildid\"\t\t\"16571234\"\n\t\"StateFlags\"\t\t\"4\"\n}\n");
  m.file(at(kLibrary, "steamapps\\appmanifest_270880.acf"),
         "\"AppState\"\n{\n\t\"installdir\"\t\t\"American Truck Simulator\"\n"
         "\t\"buildid\"\t\t\"16570001\"\n\t\"StateFlags\"\t\t\"4\"\n}\n");
  m.file(at(kEts2, "bin\\win_x64\\eurotrucks2.exe"), "MZ");
  m.file(at(kAts, "bin\\win_x64\\amtrucks.exe"), "MZ");

  std::string job;
  for (unsigned j = 0; job.size() < (options.job_mib << 20); ++j)
    job += bench::synthetic_job(j);
  job.resize(options.job_mib << 20);
  for (int j = 0; j < options.job_files; ++j) {
    const char* bucket = j % 2 == 0 ? "completed" : "active";
    m.file(at(kEts2, "bin\\win_x64\\rovendal_jobs\\" + std::string(bucket) + "\\job-" +
                         std::to_string(j) + ".json"),
           job);
  }
  must(m.files().create_directories(platform::WinPath("C:\\Out")), "create C:\\Out");
}

// One package built by a fresh program; fails the benchmark when the package was not made.
bench::Run build_package(const Options& options, const std::string& root) {
  const std::string request =
      R"({"id":1,"cmd":"create_diagnostic_package","args":{"destination":)" +
      nlohmann::json(kPackage).dump() + R"(,"continueWithStaleLogs":true}})" + "\n";
  bench::Run run = bench::time_process(
      {options.installer, "--ipc-stdio"},
      {"ROVENDAL_MACHINE_ROOT=" + root, "ROVENDAL_RELEASE_SERVICE_URL=https://127.0.0.1:1",
       "ROVENDAL_FILE_STORE_URL=https://127.0.0.1:1",
       "ROVENDAL_RELEASE_STORE_URL=https://127.0.0.1:1"},
      request);
  // The answer, after any events before it.
  const std::size_t answer = run.output.rfind(R"({"id":1,)");
  const nlohmann::json reply = nlohmann::json::parse(
      run.output.substr(answer == std::string::npos ? 0 : answer), nullptr, false);
  if (!run.ok || !reply.is_object() || !reply.contains("ok") ||
      reply["ok"]["job_files_included"] != options.job_files) {
    std::fprintf(stderr, "the package was not built as expected: %s\n", run.output.c_str());
    std::exit(1);
  }
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.installer = (fs::path(argv[0]).parent_path() / "../../app/rovendal-installer").string();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (option == "--runs")
      options.runs = std::max(1, value);
    else if (option == "--log-mib")
      options.log_mib = static_cast<std::size_t>(std::max(1, value));
    else if (option == "--job-files")
      options.job_files = std::max(0, value);
    else if (option == "--job-mib")
      options.job_mib = static_cast<std::size_t>(std::max(1, value));
    else if (option == "--installer")
      options.installer = argv[i + 1];
  }
  std::string root_pattern = (fs::temp_directory_path() / "rovendal-bench-package-XXXXXX").string();
  const std::string scratch = mkdtemp(root_pattern.data());
  const std::string root = scratch + "/machine";
  seed_machine(root, options);
  const std::string package =
      must(platform::EmulatedPaths(root).to_host(platform::WinPath(kPackage)), "host path");

  std::vector<double> wall, cpu, peak;
  for (int run = 0; run < options.runs; ++run) {
    fs::remove(package);
    const bench::Run measured = build_package(options, root);
    wall.push_back(measured.seconds);
    cpu.push_back(measured.cpu_seconds);
    peak.push_back(static_cast<double>(measured.peak_kib) / 1024.0);
    std::printf("run %d: %.2f s (CPU %.2f s), package %.1f MiB, peak memory %.1f MiB\n", run + 1,
                wall.back(), cpu.back(), static_cast<double>(fs::file_size(package)) / 1048576.0,
                peak.back());
    std::fflush(stdout);
  }
  std::printf("median of %d runs: %.2f s (CPU %.2f s), peak memory %.1f MiB (largest %.1f MiB)\n",
              options.runs, median(wall), median(cpu), median(peak),
              *std::max_element(peak.begin(), peak.end()));
  fs::remove_all(scratch);
  return 0;
}
