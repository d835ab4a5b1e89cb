/*
 * Serves the local page the browser returns to after Steam sign-in. The loop waits for connections
 * in 50 ms slices, checking between slices whether the server's wait has been cancelled or has
 * timed out, and reads each request head under its own deadline. Unreadable requests, other paths
 * and wrong or missing state values are answered and the loop waits on; the first request with the
 * right state is verified and confirmed, answered with a page, and its outcome ends the wait.
 * Every answer is written in full, the send side is shut, and the rest of the request is read and
 * dropped.
 */
#include "steam/callback_server.h"

#include <algorithm>

#include "base/utf8.h"
#include "steam/sign_in_page.h"

namespace rovendal::steam {

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait on the socket lasts before the wait's end is checked again.
constexpr std::chrono::milliseconds kSlice{50};
// The '?' is part of the prefix, so "/steam/callback" with no query is answered 404.
constexpr std::string_view kCallbackPrefix = "/steam/callback?";
constexpr std::string_view kUnreadable = "The request could not be read.";
constexpr std::string_view kExpired =
    "This sign-in link has expired. Start again from Rovendal Manager.";
constexpr std::string_view kConnected =
    "Your Steam account is connected. You can close this tab and return to Rovendal Manager.";
// After answering, what the browser still sends is read and dropped for a moment, so closing the
// connection does not reset it before the browser has read the answer.
constexpr std::size_t kDrainCap = 65'536;
constexpr std::chrono::milliseconds kDrainLimit{1'000};

// What reading one request head gave.
struct HeadRead {
  // When set, the head is abandoned and the caller ends the whole sign-in with this reason.
  WaitEnd ended = WaitEnd::none;  // the wait ended while reading
  bool readable = false;
  std::string bytes;
};

// The head counts as readable only once "\r\n\r\n" arrives; a deadline, an end of stream, a read
// error or too many bytes all leave it unreadable, which the caller answers with 400.
HeadRead read_request_head(platform::TcpConnection& connection, const CallbackServer& server) {
  HeadRead read;
  const Clock::time_point deadline = Clock::now() + server.head_limit;
  char chunk[kCallbackReadChunk];
  while (true) {
    if (const WaitEnd end = server.wait_end(); end != WaitEnd::none) {
      read.ended = end;
      return read;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline)
      return read;
    // The wait is the smaller of one slice and the time left, rounded up so that 0.3 ms left gives
    // a 1 ms wait, not zero.
    const auto wait = std::min<std::chrono::milliseconds>(
        kSlice, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    auto count = connection.read(std::span(chunk, sizeof chunk), wait);
    if (!count.ok()) {
      // A timed-out read only returns to the top, where the wait's end and the deadline are
      // checked again.
      if (count.error().has_kind(ErrorKind::timed_out))
        continue;
      return read;
    }
    if (*count == 0)
      return read;
    read.bytes.append(chunk, *count);
    // The cap is checked after appending, so the bytes may pass it by up to one chunk before the
    // head is given up.
    if (read.bytes.size() > kCallbackRequestCap)
      return read;
    if (read.bytes.find("\r\n\r\n") != std::string::npos) {
      read.readable = true;
      return read;
    }
  }
}

// Stops at end of stream, on any error other than a timeout, after 65,536 dropped bytes or after
// one second, whichever comes first.
void drain(platform::TcpConnection& connection) {
  const Clock::time_point deadline = Clock::now() + kDrainLimit;
  std::size_t dropped = 0;
  char chunk[kCallbackReadChunk];
  while (dropped < kDrainCap && Clock::now() < deadline) {
    auto count = connection.read(std::span(chunk, sizeof chunk), kSlice);
    if (!count.ok()) {
      if (count.error().has_kind(ErrorKind::timed_out))
        continue;
      return;
    }
    if (*count == 0)
      return;
    dropped += *count;
  }
}

// Answers and closes the connection; a failure to answer only loses that answer.
void respond(platform::TcpConnection& connection, std::uint16_t status, std::string_view reason,
             std::string_view body) {
  // Draining follows only a complete write and send shutdown; after a failed write the connection
  // is simply closed.
  if (write_callback_response(connection, status, reason, body).ok())
    drain(connection);
}

// The outcome of a connection with the right state: verified, then confirmed.
Result<std::string> verify_and_confirm(const CallbackServer& server, const CallbackPairs& pairs) {
  // Confirmation runs only for a verified response, and its failure becomes the outcome even
  // though verification passed.
  ROVENDAL_ASSIGN_OR_RETURN(std::string steam_id,
                            verify_openid_response(pairs, server.return_to, server.provider));
  ROVENDAL_TRY(server.confirm(pairs));
  return steam_id;
}

}  // namespace

// Any end other than cancellation is reported as a time-out.
Error wait_end_error(WaitEnd end) {
  if (end == WaitEnd::cancelled)
    return Error(std::string(kSignInCancelled), ErrorKind::cancelled);
  return Error("Steam sign-in timed out. Try connecting again.", ErrorKind::timed_out);
}

// After the length check every byte pair is visited, so the time taken does not depend on where
// the strings first differ.
bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// Only the first line is parsed, though the whole head must be UTF-8. "GET /steam/callback?state=x
// HTTP/1.1" gives method "GET" and target "/steam/callback?state=x"; a line with one blank gives
// the rest of the line as the target.
Result<CallbackRequest> parse_callback_request(std::string_view head) {
  if (!is_valid_utf8(head))
    return Error("request is not UTF-8");
  std::string_view line = head.substr(0, head.find('\n'));
  if (line.ends_with('\r'))
    line.remove_suffix(1);
  const std::size_t first_blank = line.find(' ');
  if (first_blank == std::string_view::npos)
    return Error("request line has no target");
  CallbackRequest request;
  request.method = std::string(line.substr(0, first_blank));
  const std::string_view rest = line.substr(first_blank + 1);
  request.target = std::string(rest.substr(0, rest.find(' ')));
  if (request.method != "GET")
    return Error("method is not GET");
  return request;
}

// Partial writes are continued from where they stopped; a write of zero bytes ends the loop as a
// failure instead of repeating. The send side is shut afterwards so the browser sees where the
// answer ends.
Result<void> write_callback_response(platform::TcpConnection& connection, std::uint16_t status,
                                     std::string_view reason, std::string_view body) {
  const std::string bytes = callback_response_bytes(status, reason, body);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ROVENDAL_ASSIGN_OR_RETURN(const std::size_t written, connection.write(rest));
    if (written == 0)
      return Error("failed to write whole buffer");
    rest.remove_prefix(written);
  }
  return connection.shutdown_send();
}

Result<std::string> serve_sign_in_callback(const CallbackServer& server) {
  while (true) {
    if (const WaitEnd end = server.wait_end(); end != WaitEnd::none)
      return wait_end_error(end);
    ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<platform::TcpConnection> connection,
                              server.listener.accept(kSlice));
    // No connection within the slice: go back and check the wait's end.
    if (!connection)
      continue;

    const HeadRead head = read_request_head(*connection, server);
    // The wait ended mid-read: this connection gets no answer.
    if (head.ended != WaitEnd::none)
      return wait_end_error(head.ended);
    auto request = head.readable ? parse_callback_request(head.bytes)
                                 : Result<CallbackRequest>(Error("unreadable request"));
    if (!request.ok()) {
      respond(*connection, 400, "Bad Request", render_sign_in_page(false, kUnreadable));
      continue;
    }
    if (!request->target.starts_with(kCallbackPrefix)) {
      respond(*connection, 404, "Not Found", "");
      continue;
    }
    const CallbackPairs pairs =
        parse_callback_query(std::string_view(request->target).substr(kCallbackPrefix.size()));
    const auto state = pairs.find("state");
    // A request without the right state leaves the sign-in open, so only the page from this
    // sign-in's own link can decide it.
    if (state == pairs.end() || !equal_in_constant_time(state->second, server.state)) {
      respond(*connection, 400, "Bad Request", render_sign_in_page(false, kExpired));
      continue;
    }

    // The right state: this connection decides the sign-in.
    Result<std::string> outcome = verify_and_confirm(server, pairs);
    if (const WaitEnd end = server.wait_end(); end != WaitEnd::none)
      return wait_end_error(end);  // lost the race: the browser gets no answer
    // Both outcomes are answered with status 200; a failure's page shows its whole chain of
    // causes. The outcome is returned whether or not the answer reached the browser.
    if (outcome.ok())
      respond(*connection, 200, "OK", render_sign_in_page(true, kConnected));
    else
      respond(*connection, 200, "OK", render_sign_in_page(false, outcome.error().full_text()));
    return outcome;
  }
}

}  // namespace rovendal::steam
