#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <curl/curl.h>

#include "base/http/response_reader.h"

namespace rovendal::http {

// What the options of one transfer are made from. Whatever is referred to here must outlive the
// transfer: libcurl keeps pointers to the body, the abandonment check, the CA text, the reader and
// the error buffer.
struct TransferSetup {
  const std::string& address;  // an https address, already checked
  std::chrono::milliseconds connect_timeout;
  std::chrono::milliseconds request_timeout;  // the request's own or the client's
  const std::optional<std::string>& form_body;
  const std::function<bool()>& abandon;  // empty: the transfer cannot be abandoned
  const std::string& extra_ca_pem;       // empty: the system's certificates only
  void* share;                           // the connection cache's CURLSH*, or null
  ResponseReader& reader;
  char* error_detail;  // CURL_ERROR_SIZE bytes for libcurl's own account of a failure
};

// Sets every option of one transfer on a handle whose options are at libcurl's defaults. The
// options come in groups by concern (transport and trust, redirects, time limits, the request's
// body, receiving the response, abandonment), each a function of its own in the source: a new
// option joins the group it belongs to.
void set_transfer_options(CURL* handle, const TransferSetup& setup);

}  // namespace rovendal::http
