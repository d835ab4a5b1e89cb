#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal::diagnostics {

// A write buffer of 8,192 bytes in front of an open file. Small writes gather in the buffer; a
// write at least as long as the buffer goes straight to the file after what is buffered.
class ZipOutput {
 public:
  static constexpr std::size_t kCapacity = 8'192;

  explicit ZipOutput(std::unique_ptr<platform::File> file);

  Result<void> write(std::string_view bytes);
  Result<void> flush();
  // Flushes, then moves the file position (where the next write lands) to `offset`.
  Result<void> seek(std::uint64_t offset);
  // Flushes, then cuts the file to `size` bytes; the position stays.
  Result<void> truncate(std::uint64_t size);
  // The file, with whatever is still buffered dropped: call flush() first.
  std::unique_ptr<platform::File> release() { return std::move(file_); }

 private:
  std::unique_ptr<platform::File> file_;
  std::string buffer_;
};

}  // namespace rovendal::diagnostics
