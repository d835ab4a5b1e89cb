#include "platform/host_file_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/host_errors_linux.h"

namespace rovendal::platform {

namespace {

// A write at least this large starts its own way to the disk.
constexpr std::size_t kLargeWrite = 512 * 1024;

class HostFile final : public File {
 public:
  explicit HostFile(int descriptor) : descriptor_(descriptor) {}
  ~HostFile() override {
    if (descriptor_ >= 0)
      ::close(descriptor_);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  Result<std::size_t> read(std::span<std::byte> buffer) override {
    if (descriptor_ < 0)
      return host_error(EBADF);
    keep_bypass_for(buffer.data(), buffer.size());
    while (true) {
      const ssize_t count = ::read(descriptor_, buffer.data(), buffer.size());
      if (count >= 0)
        return static_cast<std::size_t>(count);
      if (errno != EINTR)
        return last_host_error();
    }
  }

  Result<std::uint64_t> size() override {
    if (descriptor_ < 0)
      return host_error(EBADF);
    struct stat status;
    if (::fstat(descriptor_, &status) != 0)
      return last_host_error();
    return static_cast<std::uint64_t>(status.st_size);
  }

  Result<std::uint64_t> seek(std::uint64_t offset) override {
    if (descriptor_ < 0)
      return host_error(EBADF);
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
      return host_error(EINVAL);
    const off_t position = ::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET);
    if (position < 0)
      return last_host_error();
    return static_cast<std::uint64_t>(position);
  }

  Result<void> write_all(std::string_view bytes) override {
    if (descriptor_ < 0)
      return host_error(EBADF);
    keep_bypass_for(bytes.data(), bytes.size());
    const std::size_t size = bytes.size();
    while (!bytes.empty()) {
      const ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
      if (count < 0) {
        if (errno == EINTR)
          continue;
        return last_host_error();
      }
      bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    if (size >= kLargeWrite)
      start_writeback(size);
    return success();
  }

  Result<void> truncate(std::uint64_t size) override {
    if (descriptor_ < 0)
      return host_error(EBADF);
    if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
      return host_error(EINVAL);
    while (::ftruncate(descriptor_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR)
        return last_host_error();
    }
    return success();
  }

  Result<void> sync() override {
    if (descriptor_ < 0)
      return host_error(EBADF);
    if (::fsync(descriptor_) != 0)
      return last_host_error();
    return success();
  }

  void bypass_cache() override {
    const int flags = ::fcntl(descriptor_, F_GETFL);
    bypassing_ = flags >= 0 && ::fcntl(descriptor_, F_SETFL, flags | O_DIRECT) == 0;
  }

  void start_flush() override {
    if (descriptor_ >= 0)
      (void)::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  Result<void> close() override {
    if (descriptor_ < 0)
      return success();
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0 && errno != EINTR)
      return last_host_error();
    return success();
  }

 private:
  // Ends the bypass of the file cache before a read or write that the system would refuse to do
  // uncached: memory or a length not in whole blocks, or a position that is not at a block's
  // start (after a shorter block). Nothing else changes, so the bytes are the same either way.
  void keep_bypass_for(const void* memory, std::size_t length) {
    if (!bypassing_)
      return;
    const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
    if (reinterpret_cast<std::uintptr_t>(memory) % kUncachedBlock == 0 &&
        length % kUncachedBlock == 0 && position >= 0 && position % kUncachedBlock == 0)
      return;
    const int flags = ::fcntl(descriptor_, F_GETFL);
    if (flags >= 0)
      (void)::fcntl(descriptor_, F_SETFL, flags & ~O_DIRECT);
    bypassing_ = false;
  }

  // Starts writing the `size` bytes just written to the disk without waiting for it: a hint, not
  // a sync (sync() still flushes everything), so that a later sync has less left to wait for.
  // Failures are left to sync() to report.
  void start_writeback(std::size_t size) {
    const off_t end = ::lseek(descriptor_, 0, SEEK_CUR);
    if (end < 0 || static_cast<std::uint64_t>(end) < size)
      return;
    (void)::sync_file_range(descriptor_, end - static_cast<off_t>(size), static_cast<off_t>(size),
                            SYNC_FILE_RANGE_WRITE);
  }

  int descriptor_;
  bool bypassing_ = false;  // reads and writes go uncached (O_DIRECT)
};

}  // namespace

std::unique_ptr<File> make_host_file(int descriptor) {
  return std::make_unique<HostFile>(descriptor);
}

}  // namespace rovendal::platform
