/*
 * Buffers archive bytes in front of the file; seek and truncate flush first, so buffered bytes
 * land where they were meant to.
 */
#include "diagnostics/zip/zip_output.h"

#include <utility>

namespace rovendal::diagnostics {

ZipOutput::ZipOutput(std::unique_ptr<platform::File> file) : file_(std::move(file)) {
  buffer_.reserve(kCapacity);
}

Result<void> ZipOutput::write(std::string_view bytes) {
  // A write that would overflow empties the buffer first, keeping byte order: 8,000 buffered plus
  // 500 new flushes 8,000, then buffers 500.
  if (buffer_.size() + bytes.size() > kCapacity)
    ROVENDAL_TRY(flush());
  if (bytes.size() >= kCapacity)
    return file_->write_all(bytes);
  buffer_.append(bytes);
  return success();
}

Result<void> ZipOutput::flush() {
  if (buffer_.empty())
    return success();
  // The buffered bytes are handed over once, whatever happens: a failed write is not repeated.
  Result<void> written = file_->write_all(buffer_);
  buffer_.clear();
  return written;
}

Result<void> ZipOutput::seek(std::uint64_t offset) {
  ROVENDAL_TRY(flush());
  ROVENDAL_TRY(file_->seek(offset));
  return success();
}

Result<void> ZipOutput::truncate(std::uint64_t size) {
  ROVENDAL_TRY(flush());
  return file_->truncate(size);
}

}  // namespace rovendal::diagnostics
