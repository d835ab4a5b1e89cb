#include "platform/host_file_linux.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host_errors_linux.h"

namespace rovendal::platform {

namespace {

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
    while (true) {
      const ssize_t count = ::read(descriptor_, buffer.data(), buffer.size());
      if (count >= 0)
        return static_cast<std::size_t>(count);
      if (errno != EINTR)
        return last_host_error();
    }
  }

  Result<void> write_all(std::string_view bytes) override {
    if (descriptor_ < 0)
      return host_error(EBADF);
    while (!bytes.empty()) {
      const ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
      if (count < 0) {
        if (errno == EINTR)
          continue;
        return last_host_error();
      }
      bytes.remove_prefix(static_cast<std::size_t>(count));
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
  int descriptor_;
};

}  // namespace

std::unique_ptr<File> make_host_file(int descriptor) {
  return std::make_unique<HostFile>(descriptor);
}

}  // namespace rovendal::platform
