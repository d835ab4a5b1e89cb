#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace rovendal::test_support {

// A TCP connection to 127.0.0.1 for sending hand-made requests.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port) {
    descriptor_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  void send_bytes(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t count =
          ::send(descriptor_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (count <= 0)
        return;
      sent += static_cast<std::size_t>(count);
    }
  }
  void finish_sending() { shutdown(descriptor_, SHUT_WR); }
  void close() {
    if (descriptor_ >= 0)
      ::close(descriptor_);
    descriptor_ = -1;
  }
  // Everything until the server closes (or a minute passes).
  std::string read_all() {
    std::string answer;
    char buffer[4096];
    while (true) {
      pollfd entry{descriptor_, POLLIN, 0};
      if (poll(&entry, 1, 60'000) <= 0)
        return answer;
      const ssize_t count = recv(descriptor_, buffer, sizeof buffer, 0);
      if (count <= 0)
        return answer;
      answer.append(buffer, static_cast<std::size_t>(count));
    }
  }

 private:
  int descriptor_ = -1;
  bool connected_ = false;
};

// Sends `request` on a new connection and answers what the server sent back.
inline std::string send_and_read(std::uint16_t port, const std::string& request) {
  RawConnection connection(port);
  connection.send_bytes(request);
  return connection.read_all();
}

inline std::string get_request(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// The status line of a response ("HTTP/1.1 200 OK"), without its CR LF.
inline std::string status_line(const std::string& response) {
  return response.substr(0, response.find("\r\n"));
}

// Runs the browser stand-in as far as the provider's redirect and answers the callback address
// the provider sent the browser to.
inline std::string callback_address(const std::string& sign_in_url, const std::string& ca_file) {
  const std::string command = "ROVENDAL_CA_FILE='" + ca_file + "' /usr/bin/python3 '" +
                              ROVENDAL_BROWSER_STAND_IN + "' --print-callback '" + sign_in_url +
                              "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return "";
  std::string output;
  char buffer[4096];
  while (std::size_t count = fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, count);
  pclose(pipe);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
    output.pop_back();
  return output;
}

// The target ("/steam/callback?...") and port of a callback address "http://127.0.0.1:P/...".
struct CallbackTarget {
  std::uint16_t port = 0;
  std::string target;
};
inline CallbackTarget split_callback(const std::string& address) {
  CallbackTarget split;
  const std::string prefix = "http://127.0.0.1:";
  if (address.rfind(prefix, 0) != 0)
    return split;
  const std::size_t slash = address.find('/', prefix.size());
  split.port = static_cast<std::uint16_t>(std::stoi(address.substr(prefix.size(), slash)));
  split.target = address.substr(slash);
  return split;
}

}  // namespace rovendal::test_support
