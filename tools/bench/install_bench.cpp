// The whole program installing a release, beside the plain tools on the same bytes.
//
// For each release shape, the real `rovendal-installer --ipc-stdio` (started afresh for every run,
// on a fresh emulated machine) installs the release from a loopback HTTPS release service that
// streams the files from disk; beside it one `curl` process fetches the same files over one kept
// connection, `openssl dgst -sha256` hashes them and `cp` puts them in place, then `sync` flushes
// the copies. Both sides trust the same roots: the system's certificate bundle plus the test
// service's root (the program loads the bundle, as it must, so curl is given the two together).
// Runs alternate between the two; the figures are the medians of whole-process wall and CPU times,
// the wall times' spread, the ratios of the medians and the median of the pairwise wall ratios, the
// largest peak memory, and, for the program, how many "install_progress" events it wrote and the
// longest wait between two of them (the page's progress stands still that long).
//
//   rovendal-bench-install [--runs N] [--shapes small,large,huge,mixed] [--installer PATH]
//
// Shapes: small = 100 files of 4 KiB; large = 4 files of 200 MB in all; huge = one 1 GB file;
// mixed = 96 files of 4 KiB and one of 200 MB. Default: 9 runs of each shape; the installer is
// the one built beside this program.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "base/sha256.h"
#include "bench_runs.h"
#include "loopback_fixture.h"
#include "platform/emulated_paths.h"
#include "platform/machine.h"
#include "platform/registry.h"

namespace {

using namespace rovendal;
namespace fs = std::filesystem;

constexpr const char* kInstallerFolder = "C:\\Program Files\\Rovendal Installer";
constexpr const char* kInstaller = "C:\\Program Files\\Rovendal Installer\\rovendal-installer.exe";
constexpr const char* kBuildId = "bench1";

struct BenchFile {
  std::string name;
  std::uint64_t size = 0;
  std::string checksum;
  std::string host_path;
};

struct Shape {
  std::string name;
  std::string description;
  std::vector<std::pair<std::string, std::uint64_t>> files;  // name, size
};

std::vector<Shape> all_shapes() {
  const std::uint64_t small = 4096;
  const std::uint64_t mb = 1'000'000;
  Shape small_files{"small", "100 files of 4 KiB", {{"Rovendal.dll", small}}};
  for (int i = 1; i < 100; ++i)
    small_files.files.emplace_back("data-" + std::to_string(i) + ".bin", small);
  Shape large{"large",
              "4 files, 200 MB in all",
              {{"Rovendal.dll", 100 * mb},
               {"tracker.exe", 60 * mb},
               {"assets.pak", 30 * mb},
               {"rovendal_input.dll", 10 * mb}}};
  Shape huge{"huge", "one file of 1 GB", {{"Rovendal.dll", 1000 * mb}}};
  Shape mixed{"mixed", "96 files of 4 KiB and one of 200 MB", {{"Rovendal.dll", 200 * mb}}};
  for (int i = 1; i <= 96; ++i)
    mixed.files.emplace_back("data-" + std::to_string(i) + ".bin", small);
  return {small_files, large, huge, mixed};
}

// Writes a file of `size` bytes that do not repeat in any short period, and answers its digest.
std::string write_release_file(const std::string& path, std::uint64_t size, std::uint64_t seed) {
  std::ofstream out(path, std::ios::binary);
  Sha256 digest;
  std::vector<std::uint64_t> block(1 << 17);
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::uint64_t left = size; left > 0;) {
    for (std::uint64_t& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const std::size_t piece = static_cast<std::size_t>(
        std::min<std::uint64_t>(left, block.size() * sizeof(std::uint64_t)));
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), piece);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    digest.update(bytes);
    left -= piece;
  }
  return digest.hex_digest();
}

std::vector<BenchFile> make_release(const Shape& shape, const std::string& folder) {
  fs::create_directories(folder);
  std::vector<BenchFile> files;
  std::uint64_t seed = 1;
  for (const auto& [name, size] : shape.files) {
    BenchFile file{name, size, "", folder + "/" + name};
    file.checksum = write_release_file(file.host_path, size, seed++);
    files.push_back(std::move(file));
  }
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
    body.body_file = file.host_path;
    routes.push_back(
        {std::string("/") + kBuildId + "/windows/" + file.name, {}, std::nullopt, {body}});
  }
  nlohmann::ordered_json manifest = {
      {"version", "1.0.0"},
      {"branch", "production"},
      {"build_id", kBuildId},
      {"changelog", nlohmann::ordered_json::array()},
      {"dependencies", nlohmann::ordered_json::array()},
      {"platforms",
       {{"windows",
         {{"download_url", std::string("{origin}/") + kBuildId + "/windows/"}, {"files", list}}}}}};
  release_service::ScriptedResponse manifest_body;
  manifest_body.body = manifest.dump();
  routes.push_back(
      {std::string("/") + kBuildId + "/manifest.json", {}, std::nullopt, {manifest_body}});
  return routes;
}

// A fresh machine on which the program runs as the installer that setup registered.
bool seed_machine(const std::string& root) {
  fs::remove_all(root);
  auto opened = platform::open_emulated_machine(root);
  if (!opened.ok()) {
    std::fprintf(stderr, "machine: %s\n", opened.error().full_text().c_str());
    return false;
  }
  platform::Machine& machine = **opened;
  (void)machine.files().create_directories(platform::WinPath(std::string(kInstallerFolder)));
  auto exe = machine.files().open(platform::WinPath(std::string(kInstaller)),
                                  platform::OpenMode::create_or_truncate);
  if (!exe.ok())
    return false;
  (void)(*exe)->write_all("MZ");
  (void)(*exe)->close();
  return machine.registry()
      .set_value(platform::Hive::local_machine,
                 "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovendal Installer",
                 "InstallLocation", platform::RegistryValue::string(kInstallerFolder),
                 platform::RegistryView::view64)
      .ok();
}

// The program installing the release through its command channel, on a fresh machine.
bench::Run run_installer(const std::string& installer, const std::string& root,
                         const std::string& origin, const std::string& ca_file) {
  if (!seed_machine(root))
    return bench::Run::failed();
  const std::string request =
      R"({"id":1,"cmd":"install","args":{"version":"1.0.0","branch":"production","buildId":")" +
      std::string(kBuildId) + R"(","ets2Path":null,"atsPath":null}})" + "\n";
  bench::Run run = bench::time_process(
      {installer, "--ipc-stdio"},
      {"ROVENDAL_MACHINE_ROOT=" + root, "ROVENDAL_SELF_EXE=" + std::string(kInstaller),
       "ROVENDAL_RELEASE_SERVICE_URL=" + origin, "ROVENDAL_FILE_STORE_URL=" + origin,
       "ROVENDAL_RELEASE_STORE_URL=" + origin, "ROVENDAL_CA_FILE=" + ca_file},
      request);
  if (run.ok && run.output.find(R"("id":1,"ok")") == std::string::npos) {
    // The answer, without the progress events before it.
    const std::size_t answer = run.output.rfind(R"({"id":1,)");
    std::fprintf(stderr, "install failed: %s\n",
                 run.output.substr(answer == std::string::npos ? 0 : answer).c_str());
    run.ok = false;
  }
  return run;
}

// The "install_progress" events of one run: how many, and the longest wait between two of them as
// the benchmark read them.
struct ProgressFigures {
  std::size_t events = 0;
  double longest_gap = 0;
};

ProgressFigures progress_of(const bench::Run& run) {
  ProgressFigures figures;
  std::optional<double> previous;
  std::size_t line = 0;
  for (std::size_t begin = 0; begin < run.output.size() && line < run.line_seconds.size(); ++line) {
    const std::size_t end = std::min(run.output.find('\n', begin), run.output.size());
    const std::string_view text(run.output.data() + begin, end - begin);
    begin = end + 1;
    if (!text.starts_with(R"({"event":"install_progress")"))
      continue;
    ++figures.events;
    if (previous)
      figures.longest_gap = std::max(figures.longest_gap, run.line_seconds[line] - *previous);
    previous = run.line_seconds[line];
  }
  return figures;
}

void report_progress(const std::vector<bench::Run>& runs) {
  std::vector<std::size_t> events;
  double longest_gap = 0;
  for (const bench::Run& run : runs) {
    const ProgressFigures figures = progress_of(run);
    events.push_back(figures.events);
    longest_gap = std::max(longest_gap, figures.longest_gap);
  }
  std::sort(events.begin(), events.end());
  std::printf(
      "  progress events per run: median %zu (min %zu, max %zu); longest wait between two "
      "%.0f ms\n",
      events[events.size() / 2], events.front(), events.back(), longest_gap * 1000);
  std::fflush(stdout);
}

// The system's certificate bundle (libcurl's default) followed by the test service's root: what
// the program trusts, in one file for curl.
std::optional<std::string> write_tools_trust(const std::string& test_root,
                                             const std::string& path) {
  CURL* curl = curl_easy_init();
  char* bundle = nullptr;
  std::string bundle_path;
  if (curl != nullptr && curl_easy_getinfo(curl, CURLINFO_CAINFO, &bundle) == CURLE_OK &&
      bundle != nullptr)
    bundle_path = bundle;
  if (curl != nullptr)
    curl_easy_cleanup(curl);
  if (bundle_path.empty())
    return std::nullopt;
  std::ofstream out(path, std::ios::binary);
  for (const std::string& source : {bundle_path, test_root}) {
    std::ifstream in(source, std::ios::binary);
    if (!in)
      return std::nullopt;
    out << in.rdbuf() << '\n';
  }
  out.close();
  if (!out)
    return std::nullopt;
  return path;
}

// curl (one process, one kept connection) + openssl dgst + cp + sync of the copies.
bench::Run run_tools(const std::vector<BenchFile>& files, const std::string& folder,
                     const std::string& origin, const std::string& ca_file) {
  fs::remove_all(folder);
  fs::create_directories(folder + "/download");
  fs::create_directories(folder + "/installed");
  std::ostringstream script;
  script << "set -e; cd '" << folder << "'; curl -sS --fail --cacert '" << ca_file << "'";
  for (const BenchFile& file : files)
    script << " -o 'download/" << file.name << "' '" << origin << "/" << kBuildId << "/windows/"
           << file.name << "'";
  script << "; openssl dgst -sha256 download/* >/dev/null; cp download/* installed/;"
         << " sync installed/*";
  return bench::time_process({"/bin/sh", "-c", script.str()}, {}, "");
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  std::string wanted = "small,large,huge,mixed";
  std::string installer =
      (fs::path(argv[0]).parent_path() / "../../app/rovendal-installer").string();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--shapes") == 0)
      wanted = argv[i + 1];
    else if (std::strcmp(argv[i], "--installer") == 0)
      installer = argv[i + 1];
  }
  const std::string scratch =
      (fs::temp_directory_path() / ("rovendal-bench-install-" + std::to_string(getpid()))).string();
  auto services = release_service::LoopbackServices::create();
  if (!services.ok()) {
    std::fprintf(stderr, "%s\n", services.error().full_text().c_str());
    return 1;
  }
  fs::create_directories(scratch);
  const std::optional<std::string> tools_trust =
      write_tools_trust((*services)->ca_file(), scratch + "/tools-trust.pem");
  if (!tools_trust) {
    std::fprintf(stderr, "could not write the system bundle and the test root for curl\n");
    return 1;
  }
  int status = 0;
  for (const Shape& shape : all_shapes()) {
    if (("," + wanted + ",").find("," + shape.name + ",") == std::string::npos)
      continue;
    const std::vector<BenchFile> files = make_release(shape, scratch + "/release-" + shape.name);
    release_service::Fixture fixture;
    fixture.routes = routes(files);
    auto started = (*services)->start(fixture);
    if (!started.ok()) {
      std::fprintf(stderr, "%s\n", started.error().full_text().c_str());
      return 1;
    }
    const std::string origin = (*started)->origin();
    std::vector<bench::Run> program, tools;
    for (int run = 0; run <= runs; ++run) {  // the first pair warms the caches and is not counted
      bench::Run a = run_installer(installer, scratch + "/machine", origin, (*services)->ca_file());
      bench::Run b = run_tools(files, scratch + "/tools", origin, *tools_trust);
      if (!a.ok || !b.ok) {
        std::fprintf(stderr, "%s: a run failed\n", shape.name.c_str());
        status = 1;
        break;
      }
      if (run > 0) {
        program.push_back(a);
        tools.push_back(b);
      }
    }
    (*started)->stop();
    fs::remove_all(scratch + "/release-" + shape.name);
    if (!program.empty()) {
      bench::report(shape.name + " (" + shape.description + ")", "installer",
                    "curl + openssl + cp + sync", program, tools);
      report_progress(program);
    }
  }
  fs::remove_all(scratch);
  return status;
}
