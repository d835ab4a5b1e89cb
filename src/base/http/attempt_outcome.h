#pragma once

#include <string_view>

#include <curl/curl.h>

#include "base/error.h"
#include "base/http/response_reader.h"
#include "base/http_client.h"

namespace rovendal::http {

// An attempt that failed in a way another attempt may help: before anything was sent (a refused
// address, a handle libcurl could not make) or before any answer came.
HttpAttempt retryable_failure(Error error);

// What the attempt at `address` gave, from libcurl's result, what the reader saw and refused, and
// libcurl's account of a failure (`detail`, possibly empty):
// - the head, when the transfer ended well after one was accepted;
// - the reader's own refusal unchanged: a status is worth another attempt, anything about the
//   head or body is not;
// - "error sending request" or "error following redirect" for a failure before the head, worth
//   another attempt, with libcurl's account as the cause (a time-out has ErrorKind::timed_out);
// - "request or response body error" for a failure once the body had begun, not worth one.
HttpAttempt attempt_outcome(CURLcode code, ResponseReader& reader, std::string_view address,
                            const char* detail);

}  // namespace rovendal::http
