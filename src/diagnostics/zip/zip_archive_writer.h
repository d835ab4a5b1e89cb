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
#include "diagnostics/zip/zip_stream_deflate.h"
#include "platform/file_system.h"

namespace rovendal::diagnostics {

// The most entries one archive takes: classic ZIP counts entries in 16 bits.
inline constexpr std::size_t kZipMaxEntries = 65'000;

// Writes a classic ZIP archive (no ZIP64, data descriptors, extra fields, comments or encryption)
// front to back into an already open file, one entry at a time. Every name is flagged as UTF-8 and
// every date is taken in UTC.
//
// An entry is either added whole (zip_add_entry) or in pieces (zip_begin_entry, zip_add_entry_data,
// zip_end_entry), so that a large one never has to be held in memory: up to kZipWholeEntryBytes the
// pieces gather and the entry is written as a whole one is; beyond that its local header goes out
// first, the data is compressed into the file as it comes, and the header is written again in place
// once the sizes and the CRC are known. The archive is the same either way: the data is stored
// whenever deflate does not make it strictly shorter.
//
// An output error breaks the writer for good: every later call answers that error again, so an
// archive with a half-written entry can never be finished as if it were whole. Dropping the writer
// closes the file; removing an unfinished file is the caller's business.
class ZipArchiveWriter {
 public:
  explicit ZipArchiveWriter(std::unique_ptr<platform::File> output);
  ~ZipArchiveWriter();
  ZipArchiveWriter(ZipArchiveWriter&&) noexcept;
  ZipArchiveWriter& operator=(ZipArchiveWriter&&) = delete;

  std::size_t entry_count() const { return entries_.size(); }

  // Tests only: moves the archive position on as if `bytes` had been written, to reach the 32-bit
  // limits without writing gigabytes.
  void skip_offset_for_testing(std::uint64_t bytes) { offset_ += bytes; }

 private:
  struct OpenEntry;

  friend Result<void> zip_add_entry(ZipArchiveWriter& writer, std::string_view name,
                                    std::string_view data, std::int64_t modified_unix_seconds);
  friend Result<void> zip_begin_entry(ZipArchiveWriter& writer, std::string_view name,
                                      std::int64_t modified_unix_seconds);
  friend Result<void> zip_add_entry_data(ZipArchiveWriter& writer, std::string_view data);
  friend Result<void> zip_end_entry(ZipArchiveWriter& writer);
  friend Result<void> zip_drop_entry(ZipArchiveWriter& writer);
  friend Result<std::unique_ptr<platform::File>> zip_finish(ZipArchiveWriter&& writer);

  Result<void> check_new_entry(std::string_view name, std::optional<std::uint64_t> data_size);
  void open_entry(std::string_view name, std::int64_t modified_unix_seconds);
  Result<void> add_data(std::string_view data);
  Result<void> end_entry();
  Result<void> drop_entry();
  Result<void> write_whole_entry(OpenEntry& entry);
  Result<void> start_streaming(OpenEntry& entry);
  Result<void> stream(OpenEntry& entry, std::string_view data);
  DeflateOutput stream_output(OpenEntry& entry);
  Result<void> end_streamed_entry(OpenEntry& entry);

  Result<void> write(std::string_view bytes);
  // Moves the position where the next write lands (and offset_) to `position`.
  Result<void> move_to(std::uint64_t position);
  // An output error that ends the archive.
  Result<void> broken_by(Result<void> result);

  ZipOutput output_;
  RawDeflater deflater_;
  std::uint64_t offset_ = 0;  // the archive position where the next write lands
  std::vector<ZipEntryRecord> entries_;
  std::unordered_set<std::string> names_;  // lower-cased names accepted so far
  std::unique_ptr<OpenEntry> open_;        // the entry being added in pieces
  std::optional<Error> broken_;            // the output error that ended the archive
  bool finished_ = false;
};

// Entries of up to this many bytes are compressed whole, with their data held in memory.
inline constexpr std::size_t kZipWholeEntryBytes = 256 * 1024;

// Adds one entry: checks the name, computes the CRC-32, deflates (level 6) and keeps the deflate
// stream only when it is strictly shorter than `data`, then writes the local header and the bytes.
// `modified_unix_seconds` is the entry's modification time (whole seconds since 1970 UTC). A
// refused entry leaves the archive unchanged, except that a name that passed the name checks stays
// taken. Errors: "invalid archive entry name", "duplicate archive entry {}", "too many files for
// the diagnostic package", "diagnostic package is too large", "file is too large", "archive path is
// too long", or the operating system's message for a failed write.
Result<void> zip_add_entry(ZipArchiveWriter& writer, std::string_view name, std::string_view data,
                           std::int64_t modified_unix_seconds);

// Starts an entry whose data follows in pieces, with the checks and errors of zip_add_entry but for
// "file is too large", which comes from the piece that makes the data too long. Nothing else may be
// added until the entry is ended or dropped.
Result<void> zip_begin_entry(ZipArchiveWriter& writer, std::string_view name,
                             std::int64_t modified_unix_seconds);
// The next piece of the open entry's data. A refused piece ("file is too large") drops the entry.
Result<void> zip_add_entry_data(ZipArchiveWriter& writer, std::string_view data);
// Completes the open entry: the archive then holds it as zip_add_entry would have written it.
Result<void> zip_end_entry(ZipArchiveWriter& writer);
// Takes the open entry out again (its data could not be had after all): the archive is left as it
// was before zip_begin_entry, but for the entry's name, which stays taken. Errors: the operating
// system's message when the file cannot be cut back.
Result<void> zip_drop_entry(ZipArchiveWriter& writer);

// Writes the central directory and the end record, flushes the buffer into the file and hands the
// file back for flushing to disk and closing. Errors: "diagnostic package is too large" or the
// operating system's message.
Result<std::unique_ptr<platform::File>> zip_finish(ZipArchiveWriter&& writer);

}  // namespace rovendal::diagnostics
