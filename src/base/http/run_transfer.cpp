#include "base/http/run_transfer.h"

#include <memory>

namespace rovendal::http {

namespace {

// How long a transfer that may be abandoned waits on a silent connection before its check is
// asked again.
constexpr int kAbandonCheckMs = 20;

// Runs the transfer on `h` to its end, as curl_easy_perform does, but with waits of at most
// kAbandonCheckMs. curl_easy_perform waits up to a second at a time while the server is silent,
// and the progress callback, which asks the abandonment check, runs only between waits; each
// curl_multi_perform here runs it, so an abandoned transfer ends within one short wait.
CURLcode perform_abandonable(CURL* h) {
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                              &curl_multi_cleanup);
  if (!multi || curl_multi_add_handle(multi.get(), h) != CURLM_OK)
    return CURLE_OUT_OF_MEMORY;
  CURLMcode step = CURLM_OK;
  int running = 1;
  while (step == CURLM_OK && running > 0) {
    step = curl_multi_perform(multi.get(), &running);
    if (step == CURLM_OK && running > 0)
      step = curl_multi_poll(multi.get(), nullptr, 0, kAbandonCheckMs, nullptr);
  }
  CURLcode result = step == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
  int queued = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == h)
      result = message->data.result;
  }
  curl_multi_remove_handle(multi.get(), h);
  return result;
}

}  // namespace

CURLcode run_transfer(CURL* handle, bool abandonable) {
  return abandonable ? perform_abandonable(handle) : curl_easy_perform(handle);
}

}  // namespace rovendal::http
