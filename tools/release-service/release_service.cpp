#include "release_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>

namespace rovendal::release_service {

namespace {

// The largest piece written per provider call, and the size of each thread's buffer.
constexpr std::size_t kPieceSize = 64 * 1024;
// Stalls check the stop flag this often, so a stop ends a stall within about 20 ms.
constexpr auto kStallStep = std::chrono::milliseconds(20);

std::string substitute(std::string text, std::string_view origin, std::string_view port) {
  const auto replace_all = [&text](std::string_view from, std::string_view to) {
    std::size_t at = 0;
    // The search resumes after the inserted text, so a replacement that itself contains the
    // pattern is not expanded again.
    while ((at = text.find(from, at)) != std::string::npos) {
      text.replace(at, from.size(), to);
      at += to.size();
    }
  };
  replace_all("{origin}", origin);
  replace_all("{port}", port);
  return text;
}

// The bytes of one answer's body: an optional byte-order mark, the text, the bytes of a host file
// and a run of one repeated byte, in this order, read piece by piece as they are sent.
class BodySource {
 public:
  static Result<std::shared_ptr<BodySource>> open(const ScriptedResponse& scripted,
                                                  std::string text) {
    // Held in a shared_ptr because the lambdas holding it are copied into the response's
    // providers, and the file stays open until the last copy goes.
    auto source = std::shared_ptr<BodySource>(new BodySource());
    if (scripted.byte_order_mark)
      source->head_ = "\xEF\xBB\xBF";
    source->head_ += std::move(text);
    if (!scripted.body_file.empty()) {
      source->fd_ = ::open(scripted.body_file.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat status {};
      if (source->fd_ < 0 || ::fstat(source->fd_, &status) != 0)
        return Error("cannot read the body file " + scripted.body_file);
      // The size is taken once at open. Reads then use pread at absolute offsets, so no shared
      // file position is involved.
      source->file_size_ = static_cast<std::uint64_t>(status.st_size);
    }
    source->repeat_count_ = scripted.repeat_count;
    source->repeat_byte_ = scripted.repeat_byte;
    return source;
  }
  ~BodySource() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  BodySource(const BodySource&) = delete;
  BodySource& operator=(const BodySource&) = delete;

  // Example: a byte-order mark, the text "ab" and a repeat count of 5 give 3 + 2 + 0 + 5 = 10
  // bytes.
  std::uint64_t size() const { return head_.size() + file_size_ + repeat_count_; }

  // Copies up to `room` bytes from `offset` into `out`; answers how many (0 at the end or when
  // the file cannot be read).
  std::size_t read(std::uint64_t offset, char* out, std::size_t room) const {
    // A read never crosses from one part into the next, so a piece that reaches a part's end is
    // shorter than room.
    if (offset < head_.size()) {
      const std::size_t count = std::min<std::size_t>(room, head_.size() - offset);
      std::copy_n(head_.data() + offset, count, out);
      return count;
    }
    offset -= head_.size();
    if (offset < file_size_) {
      const std::size_t count = std::min<std::uint64_t>(room, file_size_ - offset);
      const ssize_t got = ::pread(fd_, out, count, static_cast<off_t>(offset));
      return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    offset -= file_size_;
    // The inner min keeps the subtraction from wrapping when offset is past the end, which gives a
    // count of 0.
    const std::size_t count =
        std::min<std::uint64_t>(room, repeat_count_ - std::min(offset, repeat_count_));
    std::fill_n(out, count, repeat_byte_);
    return count;
  }

 private:
  BodySource() = default;
  std::string head_;
  int fd_ = -1;
  std::uint64_t file_size_ = 0;
  std::uint64_t repeat_count_ = 0;
  char repeat_byte_ = 'x';
};

}  // namespace

struct ReleaseService::State {
  ServerCertificate certificate;
  std::unique_ptr<httplib::SSLServer> server;
  int port = 0;
  std::thread listener;
  std::thread watchdog;

  mutable std::mutex mutex;
  std::condition_variable changed;
  Fixture fixture;
  std::map<std::size_t, std::size_t> answered;  // route index -> requests answered
  std::vector<RecordedRequest> requests;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  // Starts equal to started, so the idle timer runs from startup even if no request ever comes.
  std::chrono::steady_clock::time_point last_request = started;
  // Atomic because stall and the content providers read it without holding the mutex.
  std::atomic<bool> stopping{false};
  bool stopped = false;

  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port); }

  // Sleeps up to `duration`, waking early when the service stops.
  void stall(std::chrono::milliseconds duration) const {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (!stopping && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(kStallStep);
    }
  }

  std::optional<ScriptedResponse> pick(const httplib::Request& request) {
    std::lock_guard lock(mutex);
    // Every request, matched or not, resets the idle timer and is recorded.
    last_request = std::chrono::steady_clock::now();
    const std::size_t question = request.target.find('?');
    const std::string query =
        question == std::string::npos ? std::string() : request.target.substr(question + 1);
    requests.push_back({request.path, query, request.remote_port});
    // Routes are tried in fixture order and the first match wins. A route with no responses never
    // matches.
    for (std::size_t i = 0; i < fixture.routes.size(); ++i) {
      const Route& route = fixture.routes[i];
      if (route.path != request.path || route.responses.empty())
        continue;
      // Every listed pair must be present with an equal value. Extra request parameters do not
      // prevent a match.
      const bool query_matches =
          std::all_of(route.query.begin(), route.query.end(), [&request](const auto& pair) {
            return request.has_param(pair.first.c_str()) &&
                   request.get_param_value(pair.first.c_str()) == pair.second;
          });
      // When raw_query is set, it must equal the query text exactly, order of pairs included.
      if (!query_matches || (route.raw_query && *route.raw_query != query))
        continue;
      // Example: responses [503, 200] answer 503 to the first request and 200 to the second and
      // every later one, because n is clamped to the last index.
      const std::size_t n = answered[i]++;
      return route.responses[std::min(n, route.responses.size() - 1)];
    }
    return std::nullopt;
  }

  void answer(const httplib::Request& request, httplib::Response& response) {
    std::optional<ScriptedResponse> scripted = pick(request);
    if (!scripted) {
      response.status = 404;
      response.set_content("no such fixture route", "text/plain");
      return;
    }
    // The stall comes before the status and headers are set, so the client sees no head until it
    // ends.
    stall(scripted->stall_before_head);
    const std::string port_text = std::to_string(port);
    // {origin} and {port} are replaced only in the text body and header values. File and repeat
    // bytes are sent as they are.
    auto opened = BodySource::open(*scripted, substitute(scripted->body, origin(), port_text));
    if (!opened.ok()) {
      response.status = 500;
      response.set_content(opened.error().text(), "text/plain");
      return;
    }
    std::shared_ptr<BodySource> body = std::move(opened).value();
    response.status = scripted->status;
    for (const auto& [name, value] : scripted->headers) {
      response.set_header(name.c_str(), substitute(value, origin(), port_text));
    }
    const std::uint64_t size = body->size();
    const std::uint64_t cut = scripted->close_after_bytes.value_or(size);
    // Without a mid-body stall, stall_at is size + 1, which no offset below size reaches. Example:
    // a size of 100 with a stall gives stall_at 50; the first piece is clipped to bytes 0 to 50,
    // and the next call, at offset 50, stalls.
    const std::uint64_t stall_at = scripted->stall_mid_body.count() > 0 ? size / 2 : size + 1;
    const auto stall_for = scripted->stall_mid_body;
    // Writes the next piece of the body from `offset`; false cuts the connection.
    auto write_from = [this, body, size, cut, stall_at, stall_for](std::size_t offset,
                                                                   httplib::DataSink& sink) {
      // Returning false makes the server drop the connection, so close_after_bytes N sends at most
      // N bytes and then cuts.
      if (offset >= cut)
        return false;
      if (offset == stall_at) {
        stall(stall_for);
        // A stop during the stall ends the response instead of sending the rest.
        if (stopping)
          return false;
      }
      std::uint64_t end = std::min<std::uint64_t>(size, offset + kPieceSize);
      if (offset < stall_at && end > stall_at)
        end = stall_at;
      if (end > cut)
        end = cut;
      // One buffer per server thread, reused across calls. end - offset never exceeds kPieceSize,
      // so a piece always fits.
      thread_local std::vector<char> piece(kPieceSize);
      const std::size_t count =
          body->read(offset, piece.data(), static_cast<std::size_t>(end - offset));
      // A zero-byte read, such as a failed file read, also cuts the connection.
      return count > 0 && sink.write(piece.data(), count);
    };
    switch (scripted->framing) {
      case ScriptedResponse::Framing::content_length: {
        // declared_length may differ from the real size. Once the real bytes run out, the provider
        // returns false and the connection is cut.
        const std::uint64_t declared = scripted->declared_length.value_or(size);
        response.set_content_provider(
            static_cast<std::size_t>(declared), scripted->content_type,
            [size, write_from](std::size_t offset, std::size_t, httplib::DataSink& sink) {
              if (offset >= size)
                return false;  // declared more than there is
              return write_from(offset, sink);
            });
        break;
      }
      case ScriptedResponse::Framing::chunked:
        response.set_chunked_content_provider(
            scripted->content_type,
            [size, write_from](std::size_t offset, httplib::DataSink& sink) {
              if (offset >= size) {
                // Ends the chunked body cleanly once every byte has been sent.
                sink.done();
                return true;
              }
              return write_from(offset, sink);
            });
        break;
      case ScriptedResponse::Framing::until_close:
        response.set_content_provider(
            scripted->content_type,
            [size, write_from](std::size_t offset, httplib::DataSink& sink) {
              if (offset >= size) {
                // No length is given to this overload, so done() is what marks the end of the
                // body.
                sink.done();
                return true;
              }
              return write_from(offset, sink);
            });
        break;
    }
  }

  // Runs on the watchdog thread, waking every 200 ms or when stop() notifies. It ends the service
  // when the idle time or lifetime runs out, or when stopping is set.
  void watch() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last_request > fixture.idle_timeout || now - started > fixture.max_lifetime)
        break;
      changed.wait_for(lock, std::chrono::milliseconds(200));
    }
    // Released before the server stops, so handlers waiting on the mutex in pick are not held up.
    lock.unlock();
    stopping = true;
    // This is the only place the server is stopped; stop() just wakes this loop.
    server->stop();
  }
};

ReleaseService::ReleaseService(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<ReleaseService>> ReleaseService::start(
    Fixture fixture, const TestCertificateAuthority& authority) {
  auto state = std::make_unique<State>();
  // Failures up to the thread starts return before any thread exists, so there is nothing to join.
  ROVENDAL_ASSIGN_OR_RETURN(state->certificate, authority.issue_loopback_certificate());
  state->fixture = std::move(fixture);
  state->server = std::make_unique<httplib::SSLServer>(state->certificate.certificate.get(),
                                                       state->certificate.key.get());
  if (!state->server->is_valid())
    return Error("the HTTPS server could not be set up");
  // raw stays valid after state moves into ReleaseService, because the State object itself never
  // moves.
  State* raw = state.get();
  state->server->Get(".*", [raw](const httplib::Request& request, httplib::Response& response) {
    raw->answer(request, response);
  });
  // Clients keep their connection open between requests, as they would with the real service;
  // small answers go out at once instead of waiting for more to send (keep-alive without it adds
  // tens of milliseconds to every request). An idle connection is closed after a second, so
  // stopping never waits long for one.
  state->server->set_keep_alive_max_count(1000);
  state->server->set_keep_alive_timeout(1);
  state->server->set_tcp_nodelay(true);
  // The system picks a free port; a result of 0 or less means binding failed.
  state->port = state->server->bind_to_any_port("127.0.0.1");
  if (state->port <= 0)
    return Error("could not listen on 127.0.0.1");
  state->listener = std::thread([raw] { raw->server->listen_after_bind(); });
  // The server ignores stop() until its loop runs, so a service stopped at once would listen for
  // ever; answer only once it is up.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!state->server->is_running() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The watchdog starts only once the listener runs, so its server->stop() takes effect.
  state->watchdog = std::thread([raw] { raw->watch(); });
  return std::unique_ptr<ReleaseService>(new ReleaseService(std::move(state)));
}

ReleaseService::~ReleaseService() {
  // Both threads use raw pointers into State, so they are joined before it is destroyed.
  stop();
  wait();
}

int ReleaseService::port() const {
  return state_->port;
}

std::string ReleaseService::origin() const {
  return state_->origin();
}

// Counts recorded requests whose path matches exactly, including requests that were answered 404.
std::size_t ReleaseService::request_count(std::string_view path) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<std::size_t>(
      std::count_if(state_->requests.begin(), state_->requests.end(),
                    [path](const RecordedRequest& request) { return request.path == path; }));
}

std::vector<RecordedRequest> ReleaseService::requests() const {
  std::lock_guard lock(state_->mutex);
  // Returns a copy taken under the lock, so callers can read it while requests keep arriving.
  return state_->requests;
}

void ReleaseService::set_routes(std::vector<Route> routes) {
  std::lock_guard lock(state_->mutex);
  state_->fixture.routes = std::move(routes);
  // Clearing answered restarts every route's response sequence at its first response.
  state_->answered.clear();
}

void ReleaseService::stop() {
  // Only raises the flag. The watchdog, woken here, stops the server, and running stalls end at
  // their next check.
  state_->stopping = true;
  state_->changed.notify_all();
}

void ReleaseService::wait() {
  // Without an earlier stop(), this returns only after the idle time or lifetime has ended the
  // service.
  if (state_->watchdog.joinable())
    state_->watchdog.join();
  if (state_->listener.joinable())
    state_->listener.join();
}

}  // namespace rovendal::release_service
