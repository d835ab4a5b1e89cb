#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal::diagnostics {

// A file opened for reading without following a link at its name, checked to be a regular file on
// the handle. Error: "open {}" with the path, the system error as its cause.
Result<std::unique_ptr<platform::File>> open_file_no_follow(platform::FileSystem& files,
                                                            const platform::WinPath& path);

// A whole file of at most a given size, read a piece at a time: opened without following a link
// at its name and checked to be a regular file on the handle that is read.
class LimitedFileReader {
 public:
  // Opens the file, checks its size against `limit` and reads the first piece. Errors: "open {}"
  // with the path and the system error as its cause, "file is larger than {} bytes" with the limit,
  // or the system error of reading the size or the first piece.
  static Result<LimitedFileReader> open(platform::FileSystem& files, const platform::WinPath& path,
                                        std::uint64_t limit);

  // Appends the next piece of the file to `bytes`; answers false, with nothing appended, at its end
  // or once `limit` bytes have been read (a file that grew is cut there).
  Result<bool> next(std::string& bytes);

 private:
  LimitedFileReader(std::unique_ptr<platform::File> file, std::uint64_t left, std::string first)
      : file_(std::move(file)), left_(left), piece_(std::move(first)) {}

  std::unique_ptr<platform::File> file_;
  std::uint64_t left_;  // bytes that may still be read
  std::string piece_;   // read, not handed on yet
};

}  // namespace rovendal::diagnostics
