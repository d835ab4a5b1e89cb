/*
 * Reads a file through a platform FileSystem in 4096-byte reads, appending each chunk until a read
 * returns zero or fails.
 */
#include "support/machine_files.h"

#include <cstddef>
#include <memory>

namespace rovendal::test_support {

Result<std::string> read_machine_file(platform::FileSystem& files, const platform::WinPath& path) {
  Result<std::unique_ptr<platform::File>> file = files.open(path, platform::OpenMode::read);
  // The open's error is moved out and returned as the failed result.
  if (!file.ok())
    return std::move(file).error();
  std::string content;
  std::byte buffer[4096];
  for (;;) {
    Result<std::size_t> count = (*file)->read(buffer);
    if (!count.ok() || *count == 0)
      break;
    content.append(reinterpret_cast<const char*>(buffer), *count);
  }
  return content;
}

}  // namespace rovendal::test_support
