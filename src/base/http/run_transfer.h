#pragma once

#include <curl/curl.h>

#include "base/http/response_reader.h"

namespace rovendal::http {

// Runs the transfer set up on `handle` to its end and returns libcurl's result. The transfer runs
// in receive turns on a multi handle; after each turn the body bytes gathered go on to the reader's
// sink when due (end_receive_turn), and a sink refusing them ends the transfer with
// CURLE_WRITE_ERROR (as a refusing write callback would). An abandonable transfer (one with a
// progress callback that may end it) waits at most a few milliseconds at a time on a silent
// connection, so that its callback is asked often; any other waits as curl_easy_perform waits.
CURLcode run_transfer(CURL* handle, ResponseReader& reader, bool abandonable);

}  // namespace rovendal::http
