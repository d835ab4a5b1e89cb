/*
 * Feeds libcurl's header and body callbacks into one ResponseReader. Header lines open, fill and
 * close a HeaderBlock. Closing a block skips interim and redirect blocks, turns 400 to 599 into a
 * status stop, or builds and checks the head. Body pieces are counted against the limit and
 * gathered. A full chunk is handed to the sink at once; otherwise end_receive_turn hands it on
 * when kChunkWindow passes or the transfer ends.
 */
#include "base/http/response_reader.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "base/http_status.h"

namespace rovendal::http {

namespace {

// Only text is lowered, so prefix must already be lower-case ASCII, as every caller's is.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z')
      a = static_cast<char>(a + 32);
    if (a != prefix[i])
      return false;
  }
  return true;
}

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void begin_header_block(ResponseReader& r, std::string_view status_line) {
  // "HTTP/1.1 404 Not Found" or "HTTP/2 200"
  r.block = HeaderBlock{};
  const std::size_t first_space = status_line.find(' ');
  if (first_space == std::string_view::npos)
    return;
  std::string_view rest = status_line.substr(first_space + 1);
  std::size_t i = 0;
  long status = 0;
  // Example: "HTTP/1.1 404 Not Found" leaves rest "404 Not Found", which gives status 404 and
  // reason "Not Found". "HTTP/2 200" gives an empty reason.
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
    status = status * 10 + (rest[i] - '0');
    ++i;
  }
  r.block.status = status;
  r.block.reason = std::string(trim_line(rest.substr(i)));
}

std::optional<std::uint64_t> parse_length(std::string_view value) {
  value = trim_line(value);
  if (value.empty())
    return std::nullopt;
  std::uint64_t length = 0;
  for (char c : value) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Overflow saturates at the largest value instead of failing, so an absurd declared length
    // still exceeds any limit and is refused as too large.
    if (length > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::numeric_limits<std::uint64_t>::max();
    }
    length = length * 10 + digit;
  }
  return length;
}

Error status_error(long status, std::string_view reason, std::string_view url) {
  const std::string phrase =
      reason.empty() ? std::string(standard_reason_phrase(status)) : std::string(reason);
  const bool client = status < 500;
  std::string status_text = std::to_string(status);
  if (!phrase.empty())
    status_text += " " + phrase;
  ErrorKind kind = ErrorKind::http_status;
  if (status == 404)
    kind = ErrorKind::http_not_found;
  if (status == 422)
    kind = ErrorKind::http_unprocessable;
  return Error(fmt::format("HTTP status {} error ({}) for url ({})", client ? "client" : "server",
                           status_text, url),
               kind);
}

// Returns false to stop the transfer.
bool end_header_block(ResponseReader& r) {
  const HeaderBlock& block = r.block;
  // Interim 1xx blocks are passed over; the block of the real answer follows in the same header
  // stream.
  if (block.status >= 100 && block.status < 200)
    return true;
  // A redirect status counts only when it comes with a Location header. attempt_outcome reads this
  // flag to name a later failure a redirect failure.
  r.last_block_was_redirect = is_followed_redirect(block.status) && block.has_location;
  if (r.last_block_was_redirect)
    return true;
  if (block.status >= 400 && block.status <= 599) {
    r.stop = status_error(block.status, block.reason, r.address);
    r.stop_is_status = true;
    return false;
  }
  HttpHead head;
  head.status = block.status;
  char* effective = nullptr;
  if (curl_easy_getinfo(r.curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    head.final_url = effective;
  }
  head.content_length = block.length;
  r.head = head;
  // A declared length over the limit is refused before any body arrives. The head is still kept,
  // so attempt_outcome treats this as a body failure.
  if (head.content_length && *head.content_length > r.limit) {
    r.stop = Error(std::string(kResponseTooLarge), ErrorKind::http);
    return false;
  }
  if (r.check && *r.check) {
    Result<void> checked = (*r.check)(*r.head);
    if (!checked.ok()) {
      r.stop = std::move(checked).error();
      return false;
    }
  }
  return true;
}

// Hands the gathered bytes to the sink; false when it refused them.
bool hand_on(ResponseReader& r) {
  if (r.gathered.empty())
    return true;
  Result<void> kept = (*r.sink)(r.gathered);
  r.gathered.clear();
  r.handed_on_at = std::chrono::steady_clock::now();
  if (!kept.ok()) {
    r.stop = std::move(kept).error();
    return false;
  }
  return true;
}

// Adds a body piece to the gathered bytes; a full chunk is handed on first.
bool gather(ResponseReader& r, std::string_view piece) {
  ByteBuffer& gathered = r.gathered;
  // A piece that would push the gathered bytes past kReceivedChunk flushes them first, so a handed
  // chunk goes past that size only when a single piece is larger.
  if (gathered.size() + piece.size() > kReceivedChunk && !hand_on(r))
    return false;
  // Example: with 10 bytes gathered in a 16-byte room, a 20-byte piece reserves max(30, 32) = 32,
  // capped at kReceivedChunk.
  if (gathered.capacity() - gathered.size() < piece.size()) {
    // Room grows with what arrives, up to a chunk, so a small body takes little memory.
    gathered.reserve(std::min(kReceivedChunk,
                              std::max(gathered.size() + piece.size(), gathered.capacity() * 2)));
  }
  gathered.append(piece);
  return true;
}

}  // namespace

std::string_view trim_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' ||
                           line.back() == '\t')) {
    line.remove_suffix(1);
  }
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
    line.remove_prefix(1);
  return line;
}

std::size_t read_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& r = *static_cast<ResponseReader*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  // Each "HTTP/" line starts a fresh block, so the length and Location of an earlier block are
  // forgotten.
  if (line.starts_with("HTTP/")) {
    begin_header_block(r, trim_line(line));
  } else if (trim_line(line).empty()) {
    if (!end_header_block(r))
      return 0;
  } else if (starts_with_ignoring_case(line, "content-length:")) {
    r.block.length = parse_length(line.substr(15));
  } else if (starts_with_ignoring_case(line, "location:")) {
    r.block.has_location = true;
  }
  return length;
}

bool end_receive_turn(ResponseReader& r, bool transfer_ended) {
  const std::optional<std::chrono::milliseconds> due = gathered_due_in(r);
  // Nothing happens when nothing is gathered. Mid-transfer, the bytes wait until the window has
  // run out.
  if (!due || (!transfer_ended && due->count() > 0))
    return true;
  return hand_on(r);
}

std::optional<std::chrono::milliseconds> gathered_due_in(const ResponseReader& r) {
  if (r.gathered.empty())
    return std::nullopt;
  // Nothing handed on yet means the bytes are due now, so the first turn's bytes reach the sink at
  // once.
  if (!r.handed_on_at)
    return std::chrono::milliseconds(0);
  const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - *r.handed_on_at);
  // Example: a last chunk 30 ms ago leaves 20 ms. One 70 ms ago clamps to 0 instead of going
  // negative.
  return std::max(std::chrono::milliseconds(0), kChunkWindow - held);
}

std::size_t read_body_piece(char* data, std::size_t size, std::size_t count, void* user) {
  auto& r = *static_cast<ResponseReader*>(user);
  const std::size_t length = size * count;
  if (!r.head) {
    // A body without a completed head: the server ended its headers in a way we did not see.
    r.stop = Error("error decoding response body", ErrorKind::http);
    return 0;
  }
  std::optional<Error> refusal;
  // The overflow check comes first so that received + length cannot wrap before it is compared
  // with the limit.
  if (r.received > std::numeric_limits<std::uint64_t>::max() - length)
    refusal = Error(std::string(kResponseSizeOverflow), ErrorKind::http);
  else if (r.received + length > r.limit)
    refusal = Error(std::string(kResponseTooLarge), ErrorKind::http);
  if (refusal) {
    // The bytes before the refused piece reach the sink first, as they came first.
    if (hand_on(r))
      r.stop = std::move(refusal);
    return 0;
  }
  r.received += length;
  if (!r.sink || !*r.sink)
    return length;
  return gather(r, std::string_view(data, length)) ? length : 0;
}

}  // namespace rovendal::http
