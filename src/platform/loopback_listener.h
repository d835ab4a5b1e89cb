#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/result.h"

namespace rovendal::platform {

// One accepted TCP connection. Closed when destroyed.
class TcpConnection {
 public:
  virtual ~TcpConnection() = default;
  // Waits at most `wait` for data and reads up to buffer.size() bytes; 0 means the peer closed its
  // sending side. Nothing within `wait` fails with ErrorKind::timed_out.
  virtual Result<std::size_t> read(std::span<char> buffer, std::chrono::milliseconds wait) = 0;
  // Sends what the system accepts at once, at least one byte unless it fails (a peer that went
  // away fails; it never raises a signal).
  virtual Result<std::size_t> write(std::string_view bytes) = 0;
  // Shuts down the sending side, so the peer reads the end of the stream.
  virtual Result<void> shutdown_send() = 0;
};

// A TCP listener on the loopback interface. Closed (its port freed) when destroyed.
class TcpListener {
 public:
  virtual ~TcpListener() = default;
  virtual Result<std::uint16_t> local_port() = 0;
  // Waits at most `wait` for the next connection; nullptr when none came in that time.
  virtual Result<std::unique_ptr<TcpConnection>> accept(std::chrono::milliseconds wait) = 0;
};

// Binds a listener to 127.0.0.1 at a port the system chooses.
Result<std::unique_ptr<TcpListener>> listen_on_loopback();

}  // namespace rovendal::platform
