#include "base/http/run_transfer.h"

#include <algorithm>
#include <memory>

namespace rovendal::http {

namespace {

// How long a transfer that may be abandoned waits on a silent connection before its check is
// asked again. curl_easy_perform waits up to a second at a time, and the progress callback, which
// asks the abandonment check, runs only between waits; an abandoned transfer ends within one
// short wait.
constexpr int kAbandonCheckMs = 20;
// How long any other transfer waits at a time, as curl_easy_perform does; libcurl's own timers
// (the time-outs) cut a wait short.
constexpr int kSilentWaitMs = 1000;

}  // namespace

CURLcode run_transfer(CURL* handle, ResponseReader& reader, bool abandonable) {
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                              &curl_multi_cleanup);
  if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK)
    return CURLE_OUT_OF_MEMORY;
  const int wait_ms = abandonable ? kAbandonCheckMs : kSilentWaitMs;
  CURLMcode step = CURLM_OK;
  bool refused = false;
  int running = 1;
  while (step == CURLM_OK && running > 0) {
    step = curl_multi_perform(multi.get(), &running);
    // One turn has read what the connection held; the body bytes gathered go on when due.
    refused = !end_receive_turn(reader, step != CURLM_OK || running == 0);
    if (refused)
      break;
    if (step == CURLM_OK && running > 0) {
      const auto due = gathered_due_in(reader);
      const int wait = due ? std::min(wait_ms, static_cast<int>(due->count())) : wait_ms;
      step = curl_multi_poll(multi.get(), nullptr, 0, wait, nullptr);
    }
  }
  CURLcode result = step == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
  int queued = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
      result = message->data.result;
  }
  curl_multi_remove_handle(multi.get(), handle);
  return refused ? CURLE_WRITE_ERROR : result;
}

}  // namespace rovendal::http
