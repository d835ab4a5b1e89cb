#pragma once

#include <curl/curl.h>

namespace rovendal::http {

// Runs the transfer set up on `handle` to its end and returns libcurl's result. An abandonable
// transfer (one with a progress callback that may end it) runs through a multi handle, so that
// its callback is asked every few milliseconds, also while the server is silent; any other runs
// as curl_easy_perform runs it.
CURLcode run_transfer(CURL* handle, bool abandonable);

}  // namespace rovendal::http
