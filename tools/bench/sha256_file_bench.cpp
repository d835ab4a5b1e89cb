// Throughput of sha256_file_exact_size beside `openssl dgst -sha256` on the same file.
//
//   rovendal-bench-sha256 [--size BYTES] [--runs N] [--keep]
//
// Writes a file of BYTES (default 1 GiB, the largest file the installer hashes) into a fresh
// emulated machine under the temporary folder, reads it once so both contenders start from the
// page cache, then times N runs (default 5) of each and reports the best, in MiB/s.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_digest.h"
#include "platform/emulated_paths.h"
#include "platform/machine.h"

// posix_spawnp below hands the child this process's environment.
extern char** environ;

namespace {

using namespace rovendal;
using Clock = std::chrono::steady_clock;

// The path is inside the emulated machine and is mapped to a host path for openssl.
constexpr const char* kBenchFile = "C:\\Bench\\payload.bin";

struct Options {
  std::uint64_t size = kMaxHashedFileSize;
  int runs = 5;
  bool keep = false;
};

// An unknown argument, or a flag given without its value, prints the usage and exits with status
// 64. A non-numeric size or count makes std::stoull or std::stoi throw.
Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--size" && i + 1 < argc)
      options.size = std::stoull(argv[++i]);
    else if (argument == "--runs" && i + 1 < argc)
      options.runs = std::max(1, std::stoi(argv[++i]));
    else if (argument == "--keep")
      options.keep = true;
    else {
      std::fprintf(stderr, "usage: rovendal-bench-sha256 [--size BYTES] [--runs N] [--keep]\n");
      std::exit(64);
    }
  }
  return options;
}

// Fills the file with bytes that no compressor or deduplication would shortcut.
Result<void> write_payload(platform::FileSystem& files, std::uint64_t size) {
  ROVENDAL_TRY(files.create_directories(platform::WinPath("C:\\Bench")));
  ROVENDAL_ASSIGN_OR_RETURN(
      auto file, files.open(platform::WinPath(kBenchFile), platform::OpenMode::create_or_truncate));
  // The chunk is 8 MiB. The generator state carries over from one chunk to the next, so no two
  // chunks repeat.
  std::string chunk(8 << 20, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t written = 0; written < size;) {
    for (std::size_t i = 0; i + 8 <= chunk.size(); i += 8) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      std::memcpy(&chunk[i], &state, 8);
    }
    // Only the last chunk is cut short: a 10 MiB file takes one full chunk and then 2 MiB.
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - written));
    ROVENDAL_TRY(file->write_all(std::string_view(chunk).substr(0, count)));
    written += count;
  }
  return file->close();
}

// Runs `openssl dgst -sha256 -r FILE` and answers its hexadecimal digest.
std::string openssl_digest(const std::string& host_path) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0)
    return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output goes into the pipe's write end. The child also closes the read end
  // it inherits.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<std::string> arguments = {"openssl", "dgst", "-sha256", "-r", host_path};
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  std::string output;
  char buffer[256];
  for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, count);
  ::close(pipe_ends[0]);
  // The spawn result is checked only after the pipe is cleaned up. On failure there is no child to
  // wait for.
  if (spawned != 0)
    return {};
  int status = 0;
  ::waitpid(child, &status, 0);
  // `-r` output starts with the hex digest followed by a space, so the digest is everything before
  // the first space. Empty output gives an empty string.
  return output.substr(0, output.find(' '));
}

template <typename Body>
double best_seconds(int runs, Body body) {
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    body();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  // mkdtemp replaces the trailing XXXXXX in place, which is why it is given the string's writable
  // buffer.
  std::string root = (std::filesystem::temp_directory_path() / "rovendal-bench-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr)
    return 1;
  auto machine = platform::open_emulated_machine(root);
  if (!machine.ok()) {
    std::fprintf(stderr, "%s\n", machine.error().full_text().c_str());
    return 1;
  }
  platform::FileSystem& files = (*machine)->files();
  if (auto written = write_payload(files, options.size); !written.ok()) {
    std::fprintf(stderr, "writing the payload: %s\n", written.error().full_text().c_str());
    return 1;
  }
  const std::string host_path =
      *platform::EmulatedPaths(root).to_host(platform::WinPath(kBenchFile));

  std::string ours, theirs;
  auto hash_ours = [&] {
    auto digest = sha256_file_exact_size(files, platform::WinPath(kBenchFile), options.size);
    // A failure is stored as text, so it cannot equal openssl's digest; the report then shows
    // DIFFER and the exit status is 1.
    ours = digest.ok() ? *digest : "error: " + digest.error().text();
  };
  auto hash_openssl = [&] { theirs = openssl_digest(host_path); };
  hash_ours();  // warms the page cache for both
  const double ours_seconds = best_seconds(options.runs, hash_ours);
  const double openssl_seconds = best_seconds(options.runs, hash_openssl);

  const double mebibytes = static_cast<double>(options.size) / (1024.0 * 1024.0);
  std::printf("file               %s (%llu bytes, page cache warm)\n", host_path.c_str(),
              static_cast<unsigned long long>(options.size));
  std::printf("sha256_file_exact_size  %8.1f MiB/s  best of %d: %.3f s\n", mebibytes / ours_seconds,
              options.runs, ours_seconds);
  std::printf("openssl dgst -sha256    %8.1f MiB/s  best of %d: %.3f s\n",
              mebibytes / openssl_seconds, options.runs, openssl_seconds);
  // The ratio is above 1 when our hash is faster: 0.5 s for ours and 1.0 s for openssl gives 2.00.
  std::printf("ratio (ours / openssl)  %8.2f\n", openssl_seconds / ours_seconds);
  std::printf("digests %s\n",
              ours == theirs ? "match" : ("DIFFER: " + ours + " vs " + theirs).c_str());

  // The emulated machine is released before its folder is deleted, or kept when `--keep` is given.
  machine->reset();
  if (!options.keep)
    std::filesystem::remove_all(root);
  return ours == theirs ? 0 : 1;
}
