#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <curl/curl.h>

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
  std::optional<Error> stop;  // why a callback stopped the transfer
  bool stop_is_status = false;
};

// libcurl's header callback (CURLOPT_HEADERFUNCTION) and write callback (CURLOPT_WRITEFUNCTION);
// `user` is the ResponseReader. Returning less than the piece's size stops the transfer.
std::size_t read_header_line(char* data, std::size_t size, std::size_t count, void* user);
std::size_t read_body_piece(char* data, std::size_t size, std::size_t count, void* user);

// `line` without its line break and the blanks around it.
std::string_view trim_line(std::string_view line);

}  // namespace rovendal::http
