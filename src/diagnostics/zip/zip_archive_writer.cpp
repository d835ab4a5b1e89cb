#include "diagnostics/zip/zip_archive_writer.h"

#include <utility>

#include "base/unicode.h"
#include "diagnostics/zip/zip_dos_time.h"
#include "diagnostics/zip/zip_entry_name.h"
#include "diagnostics/zip/zip_stream_deflate.h"

namespace rovendal::diagnostics {

namespace {

// Classic ZIP keeps sizes and offsets in 32 bits, and a field holding 0xFFFFFFFF tells readers to
// look for ZIP64 data instead; so every size and offset must stay below that value.
constexpr std::uint64_t kZip32Limit = 0xFFFFFFFF;
constexpr std::size_t kMaxNameBytes = 0xFFFF;
// Until deflate is sure to win, a streamed entry's deflate blocks end this often, so that what the
// stream has saved so far can be told exactly.
constexpr std::uint64_t kBlockBytes = 256 * 1024;

Error package_too_large() {
  return Error("diagnostic package is too large", ErrorKind::invalid_data);
}

Error finished_error() {
  return Error("the diagnostic package archive is already finished");
}

Error file_too_large() {
  return Error("file is too large", ErrorKind::invalid_data);
}

Error entry_open_error() {
  return Error("an archive entry is still being added");
}

Error no_entry_error() {
  return Error("no archive entry is being added");
}

}  // namespace

// An entry being added in pieces.
struct ZipArchiveWriter::OpenEntry {
  ZipEntryRecord record;  // name, time and header offset; the rest is filled in at the end
  std::uint64_t size = 0;
  std::string whole;  // the data, while the entry is small enough to be written whole
  bool streaming = false;
  std::unique_ptr<StreamDeflater> deflater;  // none: streamed as stored
  // The deflate stream written so far, kept until deflate is sure to come out shorter than the
  // data: should it not, the data is inflated back from it and stored instead.
  std::string stream_copy;
  bool keeps_stream = true;
  std::uint64_t data_start = 0;
  std::uint64_t since_block = 0;
};

ZipArchiveWriter::ZipArchiveWriter(std::unique_ptr<platform::File> output)
    : output_(std::move(output)) {}

ZipArchiveWriter::~ZipArchiveWriter() = default;
ZipArchiveWriter::ZipArchiveWriter(ZipArchiveWriter&&) noexcept = default;

Result<void> ZipArchiveWriter::broken_by(Result<void> result) {
  if (!result.ok())
    broken_ = result.error();
  return result;
}

Result<void> ZipArchiveWriter::write(std::string_view bytes) {
  ROVENDAL_TRY(broken_by(output_.write(bytes)));
  offset_ += bytes.size();
  return success();
}

Result<void> ZipArchiveWriter::move_to(std::uint64_t position) {
  ROVENDAL_TRY(broken_by(output_.seek(position)));
  offset_ = position;
  return success();
}

Result<void> ZipArchiveWriter::check_new_entry(std::string_view name,
                                               std::optional<std::uint64_t> data_size) {
  if (finished_)
    return finished_error();
  if (broken_)
    return *broken_;
  if (open_)
    return entry_open_error();
  ROVENDAL_TRY(check_archive_entry_name(name));
  if (!names_.insert(to_lower_unicode(name)).second)
    return Error("duplicate archive entry " + std::string(name), ErrorKind::invalid_data);
  if (entries_.size() >= kZipMaxEntries)
    return Error("too many files for the diagnostic package", ErrorKind::invalid_data);
  if (offset_ >= kZip32Limit)
    return package_too_large();
  // The written form is never longer than the data (a deflate stream is kept only when shorter),
  // so every size test can be made before anything is compressed.
  if (data_size && *data_size >= kZip32Limit)
    return file_too_large();
  if (name.size() > kMaxNameBytes)
    return Error("archive path is too long", ErrorKind::invalid_data);
  return success();
}

void ZipArchiveWriter::open_entry(std::string_view name, std::int64_t modified_unix_seconds) {
  const DosDateTime modified = dos_date_time(modified_unix_seconds);
  open_ = std::make_unique<OpenEntry>();
  open_->record.name = std::string(name);
  open_->record.dos_time = modified.time;
  open_->record.dos_date = modified.date;
  open_->record.local_header_offset = static_cast<std::uint32_t>(offset_);
}

Result<void> ZipArchiveWriter::add_data(std::string_view data) {
  if (broken_) {
    open_.reset();
    return *broken_;
  }
  if (!open_)
    return no_entry_error();
  OpenEntry& entry = *open_;
  if (data.size() >= kZip32Limit - entry.size) {
    ROVENDAL_TRY(drop_entry());
    return file_too_large();
  }
  entry.size += data.size();
  entry.record.crc32 = zip_crc32(data, entry.record.crc32);
  if (!entry.streaming) {
    if (entry.whole.size() + data.size() <= kZipWholeEntryBytes) {
      entry.whole.append(data);
      return success();
    }
    ROVENDAL_TRY(start_streaming(entry));
  }
  return stream(entry, data);
}

// Writes a local header that only says where the entry is, then compresses what was gathered.
Result<void> ZipArchiveWriter::start_streaming(OpenEntry& entry) {
  entry.streaming = true;
  entry.deflater = StreamDeflater::create();
  entry.record.method = entry.deflater ? kZipMethodDeflate : kZipMethodStored;
  ROVENDAL_TRY(write(zip_local_header(entry.record)));
  entry.data_start = offset_;
  const std::string gathered = std::move(entry.whole);
  entry.whole.clear();
  return stream(entry, gathered);
}

DeflateOutput ZipArchiveWriter::stream_output(OpenEntry& entry) {
  return [this, &entry](std::string_view bytes) {
    if (entry.keeps_stream)
      entry.stream_copy.append(bytes);
    return write(bytes);
  };
}

Result<void> ZipArchiveWriter::stream(OpenEntry& entry, std::string_view data) {
  if (!entry.deflater)
    return write(data);
  const DeflateOutput output = stream_output(entry);
  if (!entry.keeps_stream)
    return entry.deflater->add(data, false, output);
  while (!data.empty() && entry.keeps_stream) {
    const std::string_view part = data.substr(0, kBlockBytes - entry.since_block);
    data.remove_prefix(part.size());
    entry.since_block = (entry.since_block + part.size()) % kBlockBytes;
    const bool block_ends = entry.since_block == 0;
    ROVENDAL_TRY(entry.deflater->add(part, block_ends, output));
    if (!block_ends)
      continue;
    // Once the stream has saved more than the rest of the entry could ever cost, deflate is sure
    // to win and its stream need not be kept.
    const StreamDeflater& deflater = *entry.deflater;
    const std::uint64_t made = deflater.bytes_out() + deflater.bytes_held();
    const std::uint64_t most_to_come = kZip32Limit - 1 - deflater.bytes_in();
    if (made + deflate_growth_bound(most_to_come, kBlockBytes) < deflater.bytes_in()) {
      entry.keeps_stream = false;
      std::string().swap(entry.stream_copy);
    }
  }
  if (data.empty())
    return success();
  return entry.deflater->add(data, false, output);
}

Result<void> ZipArchiveWriter::write_whole_entry(OpenEntry& entry) {
  const std::optional<DeflatedBytes> deflated = deflater_.deflate_if_shorter(entry.whole);
  const std::string_view written = deflated ? deflated->view() : std::string_view(entry.whole);
  entry.record.method = deflated ? kZipMethodDeflate : kZipMethodStored;
  entry.record.compressed_size = static_cast<std::uint32_t>(written.size());
  entry.record.uncompressed_size = static_cast<std::uint32_t>(entry.size);
  ROVENDAL_TRY(write(zip_local_header(entry.record)));
  return write(written);
}

Result<void> ZipArchiveWriter::end_streamed_entry(OpenEntry& entry) {
  std::uint64_t compressed = entry.size;
  if (entry.deflater) {
    ROVENDAL_TRY(entry.deflater->finish(stream_output(entry)));
    compressed = entry.deflater->bytes_out();
    if (compressed >= entry.size && entry.keeps_stream) {
      // Deflate did not shrink the data: store it, inflated back from the stream, over that
      // stream, and cut what is left of the stream off.
      entry.record.method = kZipMethodStored;
      compressed = entry.size;
      ROVENDAL_TRY(move_to(entry.data_start));
      ROVENDAL_TRY(
          inflate_raw(entry.stream_copy, [this](std::string_view bytes) { return write(bytes); }));
      if (offset_ != entry.data_start + entry.size)
        return broken_by(Error("the stored entry does not match its data"));
      ROVENDAL_TRY(broken_by(output_.truncate(offset_)));
    }
  }
  const std::uint64_t end = offset_;
  entry.record.compressed_size = static_cast<std::uint32_t>(compressed);
  entry.record.uncompressed_size = static_cast<std::uint32_t>(entry.size);
  ROVENDAL_TRY(move_to(entry.record.local_header_offset));
  ROVENDAL_TRY(write(zip_local_header(entry.record)));
  return move_to(end);
}

Result<void> ZipArchiveWriter::end_entry() {
  const std::unique_ptr<OpenEntry> entry = std::move(open_);
  if (broken_)
    return *broken_;
  if (!entry)
    return no_entry_error();
  ROVENDAL_TRY(entry->streaming ? end_streamed_entry(*entry) : write_whole_entry(*entry));
  entries_.push_back(std::move(entry->record));
  return success();
}

Result<void> ZipArchiveWriter::drop_entry() {
  const std::unique_ptr<OpenEntry> entry = std::move(open_);
  if (broken_)
    return *broken_;
  if (!entry)
    return no_entry_error();
  if (!entry->streaming)
    return success();
  ROVENDAL_TRY(move_to(entry->record.local_header_offset));
  return broken_by(output_.truncate(offset_));
}

Result<void> zip_add_entry(ZipArchiveWriter& writer, std::string_view name, std::string_view data,
                           std::int64_t modified_unix_seconds) {
  ROVENDAL_TRY(writer.check_new_entry(name, data.size()));
  writer.open_entry(name, modified_unix_seconds);
  ROVENDAL_TRY(writer.add_data(data));
  return writer.end_entry();
}

Result<void> zip_begin_entry(ZipArchiveWriter& writer, std::string_view name,
                             std::int64_t modified_unix_seconds) {
  ROVENDAL_TRY(writer.check_new_entry(name, std::nullopt));
  writer.open_entry(name, modified_unix_seconds);
  return success();
}

Result<void> zip_add_entry_data(ZipArchiveWriter& writer, std::string_view data) {
  return writer.add_data(data);
}

Result<void> zip_end_entry(ZipArchiveWriter& writer) {
  return writer.end_entry();
}

Result<void> zip_drop_entry(ZipArchiveWriter& writer) {
  return writer.drop_entry();
}

Result<std::unique_ptr<platform::File>> zip_finish(ZipArchiveWriter&& writer) {
  if (writer.finished_)
    return finished_error();
  if (writer.broken_)
    return *writer.broken_;
  if (writer.open_)
    return entry_open_error();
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
  ROVENDAL_TRY(writer.broken_by(writer.output_.flush()));
  writer.finished_ = true;
  return writer.output_.release();
}

}  // namespace rovendal::diagnostics
