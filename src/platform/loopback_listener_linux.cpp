#include "platform/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_errors_linux.h"

namespace rovendal::platform {

namespace {

// Waits until `descriptor` is readable. True when it is, false when `wait` passed first.
Result<bool> wait_readable(int descriptor, std::chrono::milliseconds wait) {
  pollfd entry{descriptor, POLLIN, 0};
  while (true) {
    // A negative wait makes poll wait without limit; after EINTR the full wait starts over.
    const int ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
    if (ready >= 0)
      return ready > 0;
    if (errno != EINTR)
      return last_host_error();
  }
}

class HostTcpConnection final : public TcpConnection {
 public:
  explicit HostTcpConnection(int descriptor) : descriptor_(descriptor) {}
  ~HostTcpConnection() override { ::close(descriptor_); }
  HostTcpConnection(const HostTcpConnection&) = delete;
  HostTcpConnection& operator=(const HostTcpConnection&) = delete;

  Result<std::size_t> read(std::span<char> buffer, std::chrono::milliseconds wait) override {
    ROVENDAL_ASSIGN_OR_RETURN(const bool readable, wait_readable(descriptor_, wait));
    if (!readable)
      return Error("Connection timed out (os error 110)", ErrorKind::timed_out, ETIMEDOUT);
    while (true) {
      // recv answers 0 once the peer shuts down its sending side, and read passes that on as the
      // end of the stream.
      const ssize_t count = ::recv(descriptor_, buffer.data(), buffer.size(), 0);
      if (count >= 0)
        return static_cast<std::size_t>(count);
      if (errno != EINTR)
        return last_host_error();
    }
  }

  Result<std::size_t> write(std::string_view bytes) override {
    while (true) {
      // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE.
      const ssize_t count = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (count >= 0)
        return static_cast<std::size_t>(count);
      if (errno != EINTR)
        return last_host_error();
    }
  }

  Result<void> shutdown_send() override {
    if (::shutdown(descriptor_, SHUT_WR) != 0)
      return last_host_error();
    return success();
  }

 private:
  int descriptor_;
};

class HostTcpListener final : public TcpListener {
 public:
  explicit HostTcpListener(int descriptor) : descriptor_(descriptor) {}
  ~HostTcpListener() override { ::close(descriptor_); }
  HostTcpListener(const HostTcpListener&) = delete;
  HostTcpListener& operator=(const HostTcpListener&) = delete;

  Result<std::uint16_t> local_port() override {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return last_host_error();
    // getsockname gives the port in network byte order.
    return ntohs(address.sin_port);
  }

  Result<std::unique_ptr<TcpConnection>> accept(std::chrono::milliseconds wait) override {
    ROVENDAL_ASSIGN_OR_RETURN(const bool ready, wait_readable(descriptor_, wait));
    if (!ready)
      return std::unique_ptr<TcpConnection>();
    while (true) {
      // accept4 does not pass the listener's O_NONBLOCK on to the new socket, so the connection is
      // blocking; only close-on-exec is set.
      const int connection = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0)
        return std::unique_ptr<TcpConnection>(std::make_unique<HostTcpConnection>(connection));
      // A connection that was reset before it was taken is not the listener's failure.
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      // The listener is non-blocking, so a connection that vanished between poll and accept gives
      // EAGAIN instead of blocking, and that is answered with null like a timeout.
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        return std::unique_ptr<TcpConnection>();
      return last_host_error();
    }
  }

 private:
  int descriptor_;
};

}  // namespace

Result<std::unique_ptr<TcpListener>> listen_on_loopback() {
  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0)
    return last_host_error();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; local_port reads the chosen port back.
  address.sin_port = 0;
  if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(descriptor, SOMAXCONN) != 0) {
    // The error is taken before close, so close cannot change errno.
    const Error error = last_host_error();
    ::close(descriptor);
    return error;
  }
  return std::unique_ptr<TcpListener>(std::make_unique<HostTcpListener>(descriptor));
}

}  // namespace rovendal::platform
