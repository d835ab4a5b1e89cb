#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "diagnostics/zip/zip_deflate.h"
#include "diagnostics/zip/zip_output.h"
#include "diagnostics/zip/zip_records.h"
#include "platform/file_system.h"

namespace rovendal::diagnostics {

// The most entries one archive takes: classic ZIP counts entries in 16 bits.
inline constexpr std::size_t kZipMaxEntries = 65'000;

// Writes a classic ZIP archive (no ZIP64, data descriptors, extra fields, comments or encryption)
// front to back into an already open file, one whole entry at a time. Every name is flagged as
// UTF-8 and every date is taken in UTC.
//
// An output error breaks the writer for good: every later zip_add_entry and zip_finish answers that
// error again, so an archive with a half-written entry can never be finished as if it were whole.
// Dropping the writer closes the file; removing an unfinished file is the caller's business.
class ZipArchiveWriter {
 public:
  explicit ZipArchiveWriter(std::unique_ptr<platform::File> output);

  std::size_t entry_count() const { return entries_.size(); }

  // Tests only: moves the archive position on as if `bytes` had been written, to reach the 32-bit
  // limits without writing gigabytes.
  void skip_offset_for_testing(std::uint64_t bytes) { offset_ += bytes; }

 private:
  friend Result<void> zip_add_entry(ZipArchiveWriter& writer, std::string_view name,
                                    std::string_view data, std::int64_t modified_unix_seconds);
  friend Result<std::unique_ptr<platform::File>> zip_finish(ZipArchiveWriter&& writer);

  Result<void> write(std::string_view bytes);

  ZipOutput output_;
  RawDeflater deflater_;
  std::uint64_t offset_ = 0;  // bytes handed to the output so far: where the next header starts
  std::vector<ZipEntryRecord> entries_;
  std::unordered_set<std::string> names_;  // lower-cased names accepted so far
  std::optional<Error> broken_;            // the output error that ended the archive
  bool finished_ = false;
};

// Adds one entry: checks the name, computes the CRC-32, deflates (level 6) and keeps the deflate
// stream only when it is strictly shorter than `data`, then writes the local header and the bytes.
// `modified_unix_seconds` is the entry's modification time (whole seconds since 1970 UTC). A
// refused entry leaves the archive unchanged, except that a name that passed the name checks stays
// taken. Errors: "invalid archive entry name", "duplicate archive entry {}", "too many files for
// the diagnostic package", "diagnostic package is too large", "file is too large", "archive path is
// too long", or the operating system's message for a failed write.
Result<void> zip_add_entry(ZipArchiveWriter& writer, std::string_view name, std::string_view data,
                           std::int64_t modified_unix_seconds);

// Writes the central directory and the end record, flushes the buffer into the file and hands the
// file back for flushing to disk and closing. Errors: "diagnostic package is too large" or the
// operating system's message.
Result<std::unique_ptr<platform::File>> zip_finish(ZipArchiveWriter&& writer);

}  // namespace rovendal::diagnostics
