#pragma once

#include <array>
#include <memory>
#include <mutex>

namespace rovendal {

// Initialises libcurl for the process, once, whichever thread asks first.
void init_curl_once();

// The connections, TLS sessions and name look-ups that every HTTP client built from one network
// configuration shares, so a process opens one connection per server and verifies its certificate
// once, however many requests, commands and threads use it.
class HttpConnectionCache {
 public:
  static std::shared_ptr<HttpConnectionCache> create();
  ~HttpConnectionCache();
  HttpConnectionCache(const HttpConnectionCache&) = delete;
  HttpConnectionCache& operator=(const HttpConnectionCache&) = delete;

  // The libcurl share handle (a CURLSH*), or null when libcurl could not make one; a client then
  // works without sharing.
  void* share_handle() const { return share_; }

  // The lock libcurl takes around one kind of shared data (a curl_lock_data value).
  std::mutex& lock_for(int data) { return locks_.at(static_cast<std::size_t>(data)); }

 private:
  HttpConnectionCache() = default;

  void* share_ = nullptr;
  // One lock for each kind of data libcurl shares (indexed by curl_lock_data).
  std::array<std::mutex, 16> locks_;
};

}  // namespace rovendal
