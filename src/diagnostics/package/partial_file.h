#pragma once

#include <memory>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal::diagnostics {

// The temporary file a package is written to: the destination's file name with ".partial" added,
// in the destination's folder.
// It is always a new file of this package's own: a leftover of an earlier run is removed first,
// the new one is created exclusively and never through a link, and it stays locked while the
// package is written so a second package aimed at the same destination (from another process)
// refuses to start rather than share it. Dropped before commit, it removes the file.
class PartialFile {
 public:
  static Result<PartialFile> create(platform::FileSystem& files,
                                    const platform::WinPath& destination);
  PartialFile(PartialFile&& other) noexcept;
  PartialFile& operator=(PartialFile&&) = delete;
  ~PartialFile();

  const platform::WinPath& path() const { return path_; }
  // The open file to write the archive into (once).
  std::unique_ptr<platform::File> take_output() { return std::move(output_); }
  // Flushes `output` to the disk, closes it and renames the partial file over the destination.
  // Errors: the system error of the flush or close, or "Could not save {destination}".
  Result<void> commit(std::unique_ptr<platform::File> output);

 private:
  PartialFile(platform::FileSystem& files, platform::WinPath destination, platform::WinPath path,
              std::unique_ptr<platform::File> output, std::unique_ptr<platform::File> lock)
      : files_(&files),
        destination_(std::move(destination)),
        path_(std::move(path)),
        output_(std::move(output)),
        lock_(std::move(lock)) {}

  void discard();

  platform::FileSystem* files_;
  platform::WinPath destination_;
  platform::WinPath path_;
  std::unique_ptr<platform::File> output_;
  std::unique_ptr<platform::File> lock_;
  bool done_ = false;
};

}  // namespace rovendal::diagnostics
