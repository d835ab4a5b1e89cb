#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace rovendal {

// Initialises libcurl for the process, once, whichever thread asks first.
void init_curl_once();

// The connections, TLS sessions and name look-ups that every HTTP client built from one network
// configuration shares, so a process opens one connection per server and verifies its certificate
// once, however many requests, commands and threads use it. Nothing of libcurl is set up until the
// first request needs it, so a run that makes none never pays for it.
class HttpConnectionCache {
 public:
  static std::shared_ptr<HttpConnectionCache> create();
  ~HttpConnectionCache();
  HttpConnectionCache(const HttpConnectionCache&) = delete;
  HttpConnectionCache& operator=(const HttpConnectionCache&) = delete;

  // The libcurl share handle (a CURLSH*), made on the first call; null when libcurl could not
  // make one (a client then works without sharing).
  void* share_handle();

  // The lock libcurl takes around one kind of shared data (a curl_lock_data value).
  std::mutex& lock_for(int data) { return locks_.at(static_cast<std::size_t>(data)); }

  // An easy handle (a CURL*) for one request: one an earlier request gave back, with every option
  // back at libcurl's default, or a new one; null when libcurl could not make one. Reusing a handle
  // spares the set-up libcurl does for each new one.
  void* take_handle();
  // Gives a handle taken here back, for a later request. Its options are reset at once, so nothing
  // of the request it made (callbacks, addresses, bodies) stays in it.
  void give_back(void* handle);

 private:
  HttpConnectionCache() = default;

  std::once_flag share_made_;
  void* share_ = nullptr;
  std::mutex idle_lock_;
  std::vector<void*> idle_;  // easy handles given back, at most a few
  // One lock for each kind of data libcurl shares (indexed by curl_lock_data).
  std::array<std::mutex, 16> locks_;
};

}  // namespace rovendal
