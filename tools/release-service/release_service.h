#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "test_certificates.h"

namespace rovendal::release_service {

// One answer a route gives, with the faults it may carry. In the body and in header values,
// "{origin}" stands for this service's own "https://127.0.0.1:PORT" and "{port}" for its port.
struct ScriptedResponse {
  enum class Framing {
    content_length,  // a Content-Length header (the true length unless declared_length is set)
    chunked,         // Transfer-Encoding: chunked, no length declared
    until_close,     // no length at all; the body ends when the connection closes
  };

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string content_type = "application/json";
  std::string body;
  // A host file whose bytes follow the body, read from disk as they are sent (large releases).
  std::string body_file;
  std::uint64_t repeat_count = 0;  // appends this many copies of repeat_byte to the body
  char repeat_byte = 'x';
  bool byte_order_mark = false;  // puts EF BB BF before the body
  Framing framing = Framing::content_length;
  std::optional<std::uint64_t> declared_length;    // a wrong Content-Length
  std::chrono::milliseconds stall_before_head{0};  // waits before answering at all
  std::chrono::milliseconds stall_mid_body{0};     // waits after sending half of the body
  std::optional<std::uint64_t> close_after_bytes;  // cuts the connection after these body bytes
};

// GET requests for `path` whose query holds every pair of `query` (and, when `raw_query` is set,
// whose query text is exactly it, pairs in that order) get the route's responses in turn; after
// the last one, the last one again. The first matching route answers.
struct Route {
  std::string path;
  std::map<std::string, std::string> query;
  std::optional<std::string> raw_query;
  std::vector<ScriptedResponse> responses;
};

struct Fixture {
  std::vector<Route> routes;
  // The service stops by itself after this long without a request, or this long in all.
  std::chrono::seconds idle_timeout{300};
  std::chrono::seconds max_lifetime{3600};
};

struct RecordedRequest {
  std::string path;
  std::string query;    // as sent, without "?"
  int client_port = 0;  // the client's side of the connection that carried the request
};

// A real HTTPS server on 127.0.0.1 at a port the system picks, answering from a fixture.
// Unknown paths answer 404. It stops when destroyed, when stop() is called, or by itself after
// its idle time or lifetime.
class ReleaseService {
 public:
  static Result<std::unique_ptr<ReleaseService>> start(Fixture fixture,
                                                       const TestCertificateAuthority& authority);
  ~ReleaseService();
  ReleaseService(const ReleaseService&) = delete;
  ReleaseService& operator=(const ReleaseService&) = delete;

  int port() const;
  std::string origin() const;

  std::size_t request_count(std::string_view path) const;
  std::vector<RecordedRequest> requests() const;

  // Replaces the routes (for a test that changes the service between two calls).
  void set_routes(std::vector<Route> routes);

  void stop();
  // Blocks until the service has stopped, by stop() or by itself.
  void wait();

  struct State;

 private:
  explicit ReleaseService(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace rovendal::release_service
