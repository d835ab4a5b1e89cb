#include "diagnostics/zip/zip_archive_writer.h"

#include <utility>

#include "base/unicode.h"
#include "diagnostics/zip/zip_dos_time.h"
#include "diagnostics/zip/zip_entry_name.h"

namespace rovendal::diagnostics {

namespace {

// Classic ZIP keeps sizes and offsets in 32 bits, and a field holding 0xFFFFFFFF tells readers to
// look for ZIP64 data instead; so every size and offset must stay below that value.
constexpr std::uint64_t kZip32Limit = 0xFFFFFFFF;
constexpr std::size_t kMaxNameBytes = 0xFFFF;

Error package_too_large() {
  return Error("diagnostic package is too large", ErrorKind::invalid_data);
}

Error finished_error() {
  return Error("the diagnostic package archive is already finished");
}

}  // namespace

ZipArchiveWriter::ZipArchiveWriter(std::unique_ptr<platform::File> output)
    : output_(std::move(output)) {}

Result<void> ZipArchiveWriter::write(std::string_view bytes) {
  Result<void> written = output_.write(bytes);
  if (!written.ok()) {
    broken_ = written.error();
    return written;
  }
  offset_ += bytes.size();
  return success();
}

Result<void> zip_add_entry(ZipArchiveWriter& writer, std::string_view name, std::string_view data,
                           std::int64_t modified_unix_seconds) {
  if (writer.finished_)
    return finished_error();
  if (writer.broken_)
    return *writer.broken_;
  ROVENDAL_TRY(check_archive_entry_name(name));
  if (!writer.names_.insert(to_lower_unicode(name)).second)
    return Error("duplicate archive entry " + std::string(name), ErrorKind::invalid_data);
  if (writer.entries_.size() >= kZipMaxEntries)
    return Error("too many files for the diagnostic package", ErrorKind::invalid_data);
  if (writer.offset_ >= kZip32Limit)
    return package_too_large();
  // The written form is never longer than the data (a deflate stream is kept only when shorter),
  // so every size test can be made before anything is compressed.
  if (data.size() >= kZip32Limit)
    return Error("file is too large", ErrorKind::invalid_data);
  const DosDateTime modified = dos_date_time(modified_unix_seconds);
  if (name.size() > kMaxNameBytes)
    return Error("archive path is too long", ErrorKind::invalid_data);

  ZipEntryRecord entry;
  entry.name = std::string(name);
  entry.crc32 = zip_crc32(data);
  const std::optional<DeflatedBytes> deflated = writer.deflater_.deflate_if_shorter(data);
  const std::string_view written = deflated ? deflated->view() : data;
  entry.method = deflated ? kZipMethodDeflate : kZipMethodStored;
  entry.compressed_size = static_cast<std::uint32_t>(written.size());
  entry.uncompressed_size = static_cast<std::uint32_t>(data.size());
  entry.local_header_offset = static_cast<std::uint32_t>(writer.offset_);
  entry.dos_time = modified.time;
  entry.dos_date = modified.date;

  ROVENDAL_TRY(writer.write(zip_local_header(entry)));
  ROVENDAL_TRY(writer.write(written));
  writer.entries_.push_back(std::move(entry));
  return success();
}

Result<std::unique_ptr<platform::File>> zip_finish(ZipArchiveWriter&& writer) {
  if (writer.finished_)
    return finished_error();
  if (writer.broken_)
    return *writer.broken_;
  const std::uint64_t start = writer.offset_;
  if (start >= kZip32Limit)
    return package_too_large();
  for (const ZipEntryRecord& entry : writer.entries_)
    ROVENDAL_TRY(writer.write(zip_central_header(entry)));
  const std::uint64_t directory_size = writer.offset_ - start;
  if (directory_size >= kZip32Limit)
    return package_too_large();
  const auto count = static_cast<std::uint16_t>(writer.entries_.size());
  ROVENDAL_TRY(writer.write(zip_end_record(count, static_cast<std::uint32_t>(directory_size),
                                           static_cast<std::uint32_t>(start))));
  Result<void> flushed = writer.output_.flush();
  if (!flushed.ok()) {
    writer.broken_ = flushed.error();
    return std::move(flushed).error();
  }
  writer.finished_ = true;
  return writer.output_.release();
}

}  // namespace rovendal::diagnostics
