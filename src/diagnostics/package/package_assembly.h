#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "diagnostics/collection/diagnostic_environment.h"
#include "diagnostics/collection/diagnostic_report.h"
#include "files/file_chunks.h"
#include "platform/file_system.h"

namespace rovendal::diagnostics {

// The reply of "create_diagnostic_package".
struct DiagnosticPackageResult {
  std::string path;
  std::string result;  // "pass", "warning" or "fail"
  std::uint64_t size_bytes = 0;
  std::uint64_t job_files_included = 0;
  std::uint64_t job_files_skipped = 0;
  std::vector<std::string> failures;
  std::vector<std::string> warnings;
};

nlohmann::ordered_json to_json(const DiagnosticPackageResult& result);

inline constexpr std::uint64_t kTrackerSettingsLimit = 65'536;

// Writes the package: the logs (redacted), the tracker settings, the installer's error log, every
// stored job file and both reports, into "{destination}.partial", which replaces the destination
// only once it is complete and on disk. On failure the partial file is removed and the destination
// is left as it was.
Result<DiagnosticPackageResult> build_diagnostic_package(platform::FileSystem& files,
                                                         DiagnosticReport report,
                                                         const DiagnosticEnvironment& environment,
                                                         const platform::WinPath& destination,
                                                         bool continue_with_stale_logs);

// A whole file of at most `limit` bytes, opened to be read a piece at a time as
// open_plain_file_pieces does (no link followed at its name, a regular file on the handle that is
// read, a file that grew cut at `limit`). Fails with "open {path}" (the system's error as its
// cause) when it cannot be opened and with "file is larger than {limit} bytes" when it is longer.
Result<FilePieces> open_file_limited(platform::FileSystem& files, const platform::WinPath& path,
                                     std::uint64_t limit);

// open_file_limited's file read whole; the same errors.
Result<std::string> read_file_limited(platform::FileSystem& files, const platform::WinPath& path,
                                      std::uint64_t limit);

}  // namespace rovendal::diagnostics
