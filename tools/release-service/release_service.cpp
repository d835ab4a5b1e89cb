#include "release_service.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>

namespace rovendal::release_service {

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
constexpr auto kStallStep = std::chrono::milliseconds(20);

std::string substitute(std::string text, std::string_view origin, std::string_view port) {
  const auto replace_all = [&text](std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
      text.replace(at, from.size(), to);
      at += to.size();
    }
  };
  replace_all("{origin}", origin);
  replace_all("{port}", port);
  return text;
}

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
  std::chrono::steady_clock::time_point last_request = started;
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
    last_request = std::chrono::steady_clock::now();
    const std::size_t question = request.target.find('?');
    const std::string query =
        question == std::string::npos ? std::string() : request.target.substr(question + 1);
    requests.push_back({request.path, query});
    for (std::size_t i = 0; i < fixture.routes.size(); ++i) {
      const Route& route = fixture.routes[i];
      if (route.path != request.path || route.responses.empty())
        continue;
      const bool query_matches =
          std::all_of(route.query.begin(), route.query.end(), [&request](const auto& pair) {
            return request.has_param(pair.first.c_str()) &&
                   request.get_param_value(pair.first.c_str()) == pair.second;
          });
      if (!query_matches || (route.raw_query && *route.raw_query != query))
        continue;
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
    stall(scripted->stall_before_head);
    const std::string port_text = std::to_string(port);
    std::string body;
    if (scripted->byte_order_mark)
      body = "\xEF\xBB\xBF";
    body += substitute(scripted->body, origin(), port_text);
    body.append(scripted->repeat_count, scripted->repeat_byte);
    response.status = scripted->status;
    for (const auto& [name, value] : scripted->headers) {
      response.set_header(name.c_str(), substitute(value, origin(), port_text));
    }
    auto shared = std::make_shared<std::string>(std::move(body));
    const std::uint64_t cut = scripted->close_after_bytes.value_or(shared->size());
    const std::uint64_t stall_at =
        scripted->stall_mid_body.count() > 0 ? shared->size() / 2 : shared->size() + 1;
    const auto stall_for = scripted->stall_mid_body;
    // Writes the next piece of the body from `offset`; false cuts the connection.
    auto write_from = [this, shared, cut, stall_at, stall_for](std::size_t offset,
                                                               httplib::DataSink& sink) {
      if (offset >= cut)
        return false;
      if (offset == stall_at) {
        stall(stall_for);
        if (stopping)
          return false;
      }
      std::size_t end = std::min<std::size_t>(shared->size(), offset + kPieceSize);
      if (offset < stall_at && end > stall_at)
        end = static_cast<std::size_t>(stall_at);
      if (end > cut)
        end = static_cast<std::size_t>(cut);
      return sink.write(shared->data() + offset, end - offset);
    };
    switch (scripted->framing) {
      case ScriptedResponse::Framing::content_length: {
        const std::uint64_t declared = scripted->declared_length.value_or(shared->size());
        response.set_content_provider(
            static_cast<std::size_t>(declared), scripted->content_type,
            [shared, write_from](std::size_t offset, std::size_t, httplib::DataSink& sink) {
              if (offset >= shared->size())
                return false;  // declared more than there is
              return write_from(offset, sink);
            });
        break;
      }
      case ScriptedResponse::Framing::chunked:
        response.set_chunked_content_provider(
            scripted->content_type,
            [shared, write_from](std::size_t offset, httplib::DataSink& sink) {
              if (offset >= shared->size()) {
                sink.done();
                return true;
              }
              return write_from(offset, sink);
            });
        break;
      case ScriptedResponse::Framing::until_close:
        response.set_content_provider(
            scripted->content_type,
            [shared, write_from](std::size_t offset, httplib::DataSink& sink) {
              if (offset >= shared->size()) {
                sink.done();
                return true;
              }
              return write_from(offset, sink);
            });
        break;
    }
  }

  void watch() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last_request > fixture.idle_timeout || now - started > fixture.max_lifetime)
        break;
      changed.wait_for(lock, std::chrono::milliseconds(200));
    }
    lock.unlock();
    stopping = true;
    server->stop();
  }
};

ReleaseService::ReleaseService(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<ReleaseService>> ReleaseService::start(
    Fixture fixture, const TestCertificateAuthority& authority) {
  auto state = std::make_unique<State>();
  ROVENDAL_ASSIGN_OR_RETURN(state->certificate, authority.issue_loopback_certificate());
  state->fixture = std::move(fixture);
  state->server = std::make_unique<httplib::SSLServer>(state->certificate.certificate.get(),
                                                       state->certificate.key.get());
  if (!state->server->is_valid())
    return Error("the HTTPS server could not be set up");
  State* raw = state.get();
  state->server->Get(".*", [raw](const httplib::Request& request, httplib::Response& response) {
    raw->answer(request, response);
  });
  state->server->set_keep_alive_max_count(1);
  state->port = state->server->bind_to_any_port("127.0.0.1");
  if (state->port <= 0)
    return Error("could not listen on 127.0.0.1");
  state->listener = std::thread([raw] { raw->server->listen_after_bind(); });
  // The server ignores stop() until its loop runs, so a service stopped at once would listen for
  // ever; answer only once it is up.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!state->server->is_running() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  state->watchdog = std::thread([raw] { raw->watch(); });
  return std::unique_ptr<ReleaseService>(new ReleaseService(std::move(state)));
}

ReleaseService::~ReleaseService() {
  stop();
  wait();
}

int ReleaseService::port() const {
  return state_->port;
}

std::string ReleaseService::origin() const {
  return state_->origin();
}

std::size_t ReleaseService::request_count(std::string_view path) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<std::size_t>(
      std::count_if(state_->requests.begin(), state_->requests.end(),
                    [path](const RecordedRequest& request) { return request.path == path; }));
}

std::vector<RecordedRequest> ReleaseService::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

void ReleaseService::set_routes(std::vector<Route> routes) {
  std::lock_guard lock(state_->mutex);
  state_->fixture.routes = std::move(routes);
  state_->answered.clear();
}

void ReleaseService::stop() {
  state_->stopping = true;
  state_->changed.notify_all();
}

void ReleaseService::wait() {
  if (state_->watchdog.joinable())
    state_->watchdog.join();
  if (state_->listener.joinable())
    state_->listener.join();
}

}  // namespace rovendal::release_service
