#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <curl/curl.h>

#include "base/byte_buffer.h"
#include "base/error.h"
#include "base/http_client.h"

namespace rovendal::http {

// The header block being read: a transfer that follows redirects reads several.
struct HeaderBlock {
  long status = 0;
  std::string reason;
  std::optional<std::uint64_t> length;
  bool has_location = false;
};

// Reads one response as libcurl hands it over: each header block, then the accepted head (a status
// below 400, a declared length within the limit, the request's head check), then the body, counted
// against the limit and passed to the sink. Anything refused is kept in `stop` and ends the
// transfer. One per transfer; the header and write callbacks get its address.
//
// libcurl hands the body over one TLS record at a time, at most 16 KiB, whatever its buffer size.
// The sink gets it in received chunks instead: what the receive turns of the transfer brought in
// over at most kChunkWindow (and at most kReceivedChunk bytes), handed on at the end of a turn, so
// a large body makes few calls (a few per kChunkWindow) while a trickle still reaches the sink
// within about kChunkWindow of arriving. The first turn's bytes and the last ones go on at once.
struct ResponseReader {
  ResponseReader(CURL* curl, std::string address, std::uint64_t limit, const HeadCheck& check,
                 const BodySink& sink)
      : curl(curl), address(std::move(address)), limit(limit), check(&check), sink(&sink) {}

  CURL* curl;           // asked for the address the transfer ended at
  std::string address;  // the requested address, as the status errors name it
  std::uint64_t limit;
  const HeadCheck* check;
  const BodySink* sink;

  HeaderBlock block;
  bool last_block_was_redirect = false;

  std::optional<HttpHead> head;
  std::uint64_t received = 0;
  ByteBuffer gathered;  // body bytes received but not yet handed to the sink
  std::optional<std::chrono::steady_clock::time_point> handed_on_at;  // the sink's last chunk
  std::optional<Error> stop;  // why a callback stopped the transfer
  bool stop_is_status = false;
};

// libcurl's header callback (CURLOPT_HEADERFUNCTION) and write callback (CURLOPT_WRITEFUNCTION);
// `user` is the ResponseReader. Returning less than the piece's size stops the transfer.
std::size_t read_header_line(char* data, std::size_t size, std::size_t count, void* user);
std::size_t read_body_piece(char* data, std::size_t size, std::size_t count, void* user);

// The largest received chunk handed to the sink at once, and the longest that received bytes are
// held back from it.
inline constexpr std::size_t kReceivedChunk = 1024 * 1024;
inline constexpr std::chrono::milliseconds kChunkWindow{50};

// Ends a receive turn: hands the gathered bytes to the sink when the transfer has ended or
// kChunkWindow has passed since its last chunk. False when the sink refused them (its error is
// then in `stop`), which must end the transfer.
bool end_receive_turn(ResponseReader& reader, bool transfer_ended);

// How long the transfer may wait for more before the gathered bytes are due (none: nothing held).
std::optional<std::chrono::milliseconds> gathered_due_in(const ResponseReader& reader);

// `line` without its line break and the blanks around it.
std::string_view trim_line(std::string_view line);

}  // namespace rovendal::http
