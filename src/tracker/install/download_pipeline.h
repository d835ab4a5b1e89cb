#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "base/http_client.h"
#include "base/network_config.h"
#include "base/result.h"
#include "files/pending_syncs.h"
#include "platform/machine.h"
#include "releases/manifest_records.h"

namespace rovendal::tracker {

// The payload of the "install_progress" event.
struct InstallProgress {
  std::string file;
  std::uint64_t file_index = 0;  // from 1
  std::uint64_t file_count = 0;
  std::uint64_t downloaded = 0;  // bytes of this file so far
  std::uint64_t total = 0;       // this file's declared size
  double overall_percent = 0;    // 0 to 99
};

// {"file", "file_index", "file_count", "downloaded", "total", "overall_percent"}.
nlohmann::ordered_json to_json(const InstallProgress& progress);

// Receives one progress report per body chunk; a failure ends the download with its message.
using ProgressReporter = std::function<Result<void>(const InstallProgress&)>;

// Percent over all files: (done + received) / total * 100, at most 99; 0 for an empty release.
double overall_percent(std::uint64_t done_bytes, std::uint64_t received, std::uint64_t total_bytes);

// "downloads\batch-{pid}" in the state folder, emptied and created afresh.
Result<platform::WinPath> prepare_download_batch(platform::Machine& machine);

// The staged name of the file at `index` (from 0): "{:03}-{name}", or "{:03}" alone when that
// would be longer than a file name may be.
std::string staged_file_name(std::size_t index, std::string_view file_name);

// Where the running totals of an install stand when a file's download begins.
struct DownloadPosition {
  std::size_t index = 0;  // from 0
  std::size_t count = 0;
  std::uint64_t done_bytes = 0;
  std::uint64_t total_bytes = 0;
};

// Streams one release file into `staged_path`, counting, hashing and writing each chunk as it
// arrives, cut off at the first chunk past the declared size; verified against the manifest's size
// and checksum before it returns. The written file is handed to `syncs`, which the caller flushes
// before anything relies on the file being on the disk.
Result<void> download_release_file(const HttpClient& client, const NetworkConfig& config,
                                   platform::FileSystem& files, const ManifestResponse& manifest,
                                   const ManifestFile& file, const platform::WinPath& staged_path,
                                   const ProgressReporter* progress, DownloadPosition position,
                                   PendingSyncs& syncs);

}  // namespace rovendal::tracker
