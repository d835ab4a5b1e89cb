// The install pipeline beside the plain tools on the same bytes: installs a release of about
// 200 MB from a loopback HTTPS release service into a fresh emulated machine, then fetches the
// same files with `curl`, hashes them with `openssl dgst -sha256` and copies them into place
// with `cp`, and reports both times and their ratio.
//
//   rovendal-bench-install [--megabytes N] [--runs N]
//
// Defaults: 200 MB in four files (100, 60, 30 and 10 MB), best of 3 runs each.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/http_client.h"
#include "base/sha256.h"
#include "files/file_transaction.h"
#include "loopback_fixture.h"
#include "platform/emulated_paths.h"
#include "platform/machine.h"
#include "platform/machine_wrapper.h"
#include "platform/registry.h"
#include "releases/release_resolution.h"
#include "tracker/install/download_pipeline.h"
#include "tracker/install/install_release.h"

extern char** environ;

namespace {

using namespace rovendal;
using Stopwatch = std::chrono::steady_clock;

constexpr const char* kInstallerFolder = "C:\\Program Files\\Rovendal Installer";
constexpr const char* kInstaller = "C:\\Program Files\\Rovendal Installer\\rovendal-installer.exe";
constexpr char kFillByte = 'r';

struct BenchFile {
  std::string name;
  std::uint64_t size;
  std::string checksum;
};

// The emulated machine running as the registered installer.
class RegisteredInstallerMachine final : public platform::MachineWrapper {
 public:
  explicit RegisteredInstallerMachine(platform::Machine& inner) : MachineWrapper(inner) {}
  Result<platform::WinPath> current_executable() override {
    return platform::WinPath(std::string(kInstaller));
  }
};

std::string repeated_digest(std::uint64_t size) {
  Sha256 digest;
  const std::string block(1 << 20, kFillByte);
  for (std::uint64_t left = size; left > 0;) {
    const std::uint64_t piece = std::min<std::uint64_t>(left, block.size());
    digest.update(std::string_view(block.data(), piece));
    left -= piece;
  }
  return digest.hex_digest();
}

std::vector<BenchFile> bench_files(std::uint64_t megabytes) {
  const std::uint64_t mb = 1'000'000;
  const std::uint64_t total = megabytes * mb;
  std::vector<BenchFile> files = {{"Rovendal.dll", total / 2, ""},
                                  {"tracker.exe", total * 3 / 10, ""},
                                  {"assets.pak", total * 3 / 20, ""},
                                  {"rovendal_input.dll", total / 20, ""}};
  for (BenchFile& file : files)
    file.checksum = repeated_digest(file.size);
  return files;
}

std::vector<release_service::Route> routes(const std::vector<BenchFile>& files) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  std::vector<release_service::Route> routes;
  for (const BenchFile& file : files) {
    list.push_back({{"filename", file.name},
                    {"checksum", file.checksum},
                    {"size", file.size},
                    {"install_location", "C:\\Rovendal\\bin"}});
    release_service::ScriptedResponse body;
    body.content_type = "application/octet-stream";
    body.repeat_count = file.size;
    body.repeat_byte = kFillByte;
    routes.push_back({"/bench1/windows/" + file.name, {}, std::nullopt, {body}});
  }
  nlohmann::ordered_json manifest = {
      {"version", "1.0.0"},
      {"branch", "production"},
      {"build_id", "bench1"},
      {"changelog", nlohmann::ordered_json::array()},
      {"dependencies", nlohmann::ordered_json::array()},
      {"platforms",
       {{"windows", {{"download_url", "{origin}/bench1/windows/"}, {"files", list}}}}}};
  release_service::ScriptedResponse manifest_body;
  manifest_body.body = manifest.dump();
  routes.push_back({"/bench1/manifest.json", {}, std::nullopt, {manifest_body}});
  return routes;
}

int run_program(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One install into a fresh machine root; seconds, or a negative number on failure.
double time_install(release_service::LoopbackServices& services, const std::string& root) {
  std::filesystem::remove_all(root);
  auto opened = platform::open_emulated_machine(root);
  if (!opened.ok()) {
    std::fprintf(stderr, "machine: %s\n", opened.error().full_text().c_str());
    return -1;
  }
  RegisteredInstallerMachine machine(**opened);
  auto& files = machine.files();
  (void)files.create_directories(platform::WinPath(std::string(kInstallerFolder)));
  auto exe = files.open(platform::WinPath(std::string(kInstaller)),
                        platform::OpenMode::create_or_truncate);
  if (exe.ok()) {
    (void)(*exe)->write_all("MZ");
    (void)(*exe)->close();
  }
  (void)machine.registry().set_value(
      platform::Hive::local_machine,
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovendal Installer",
      "InstallLocation", platform::RegistryValue::string(kInstallerFolder),
      platform::RegistryView::view64);
  const NetworkConfig config = services.config();
  tracker::InstallEnvironment environment{machine, config, nullptr, {}, std::nullopt};
  const auto start = Stopwatch::now();
  auto installed = tracker::install_release(environment, {"1.0.0", "production", "bench1", {}, {}});
  const double seconds = std::chrono::duration<double>(Stopwatch::now() - start).count();
  if (!installed.ok()) {
    std::fprintf(stderr, "install: %s\n", installed.error().full_text().c_str());
    return -1;
  }
  return seconds;
}

double seconds_since(Stopwatch::time_point start) {
  return std::chrono::duration<double>(Stopwatch::now() - start).count();
}

// Where an install's time goes: the downloads and the replacement (which checks each staged file
// again on the bytes it copies), each timed on its own against the machine of the last install.
void report_phases(release_service::LoopbackServices& services, const std::string& root) {
  auto opened = platform::open_emulated_machine(root);
  if (!opened.ok())
    return;
  RegisteredInstallerMachine machine(**opened);
  const NetworkConfig config = services.config();
  auto client = HttpClient::build(config);
  if (!client.ok())
    return;
  auto manifest = resolve_release(*client, config, "1.0.0", "production", std::string("bench1"));
  if (!manifest.ok())
    return;
  const platform::WinPath folder("C:\\BenchPhases");
  (void)machine.files().create_directories(folder);
  auto start = Stopwatch::now();
  std::vector<FileReplacement> replacements;
  for (const ManifestFile& file : manifest->platforms.windows.files) {
    const platform::WinPath staged = folder.join(file.filename);
    if (!tracker::download_release_file(*client, config, machine.files(), *manifest, file, staged,
                                        nullptr, {})
             .ok())
      return;
    // Copied as the install copies: each file checked on the very bytes written.
    replacements.push_back(
        {platform::WinPath("C:\\BenchPhases\\placed").join(file.filename),
         FileContent::checked_copy(staged, {file.size, file.checksum, "changed after download"})});
  }
  const double download = seconds_since(start);
  start = Stopwatch::now();
  (void)apply_file_transaction(machine, std::move(replacements),
                               [](const platform::WinPath&) { return success(); });
  const double replace = seconds_since(start);
  start = Stopwatch::now();
  for (const ManifestFile& file : manifest->platforms.windows.files)
    (void)machine.files().copy_file(folder.join(file.filename),
                                    platform::WinPath("C:\\BenchPhases\\copied-" + file.filename));
  const double plain_copy = seconds_since(start);
  start = Stopwatch::now();
  for (const ManifestFile& file : manifest->platforms.windows.files) {
    const platform::WinPath copy("C:\\BenchPhases\\synced-" + file.filename);
    (void)machine.files().copy_file(folder.join(file.filename), copy);
    if (auto opened = machine.files().open(copy, platform::OpenMode::append); opened.ok())
      (void)(*opened)->sync();
  }
  const double synced_copy = seconds_since(start);
  std::printf(
      "phases: download %.3f s, replacement with checked copies %.3f s (the same files "
      "copied by the platform: %.3f s, with a sync each: %.3f s)\n",
      download, replace, plain_copy, synced_copy);
}

// curl, openssl dgst and cp on the same files; seconds, or a negative number on failure.
double time_plain_tools(release_service::LoopbackServices& services,
                        const std::vector<BenchFile>& files, const std::string& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/download");
  std::filesystem::create_directories(folder + "/installed");
  const auto start = Stopwatch::now();
  double fetching = 0;
  for (const BenchFile& file : files) {
    const std::string staged = folder + "/download/" + file.name;
    const std::string url = services.primary().origin() + "/bench1/windows/" + file.name;
    const auto fetch_start = Stopwatch::now();
    if (run_program({"curl", "-sS", "--fail", "--cacert", services.ca_file(), "-o", staged, url}) !=
        0)
      return -1;
    fetching += std::chrono::duration<double>(Stopwatch::now() - fetch_start).count();
    if (run_program({"openssl", "dgst", "-sha256", staged}) != 0 ||
        run_program({"cp", staged, folder + "/installed/" + file.name}) != 0)
      return -1;
  }
  std::printf("  (curl alone %.3f s)\n", fetching);
  return std::chrono::duration<double>(Stopwatch::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t megabytes = 200;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--megabytes") == 0)
      megabytes = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::atoi(argv[i + 1]);
  }
  const std::vector<BenchFile> files = bench_files(megabytes);
  auto services = release_service::LoopbackServices::create();
  if (!services.ok()) {
    std::fprintf(stderr, "%s\n", services.error().full_text().c_str());
    return 1;
  }
  release_service::Fixture fixture;
  fixture.routes = routes(files);
  if (auto started = (*services)->start(fixture); !started.ok()) {
    std::fprintf(stderr, "%s\n", started.error().full_text().c_str());
    return 1;
  }
  const std::string scratch = (std::filesystem::temp_directory_path() /
                               ("rovendal-bench-install-" + std::to_string(getpid())))
                                  .string();
  double best_install = 1e9, best_tools = 1e9;
  for (int run = 0; run < runs; ++run) {
    const double install = time_install(**services, scratch + "/machine");
    const double tools = time_plain_tools(**services, files, scratch + "/plain");
    if (install < 0 || tools < 0) {
      std::filesystem::remove_all(scratch);
      return 1;
    }
    std::printf("run %d: install %.3f s, curl + openssl + cp %.3f s\n", run + 1, install, tools);
    best_install = std::min(best_install, install);
    best_tools = std::min(best_tools, tools);
  }
  report_phases(**services, scratch + "/machine");
  std::filesystem::remove_all(scratch);
  std::printf("%llu MB in %zu files, best of %d: install %.3f s, plain tools %.3f s, ratio %.2f\n",
              static_cast<unsigned long long>(megabytes), files.size(), runs, best_install,
              best_tools, best_install / best_tools);
  return 0;
}
