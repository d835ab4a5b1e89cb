/*
 * Keeps the libcurl state that every request of one configuration shares. There is one share
 * handle, made on first use, through which connections, TLS sessions and name look-ups are shared
 * under one mutex per kind of data. There is also a small stack of reset easy handles kept for
 * reuse, guarded by idle_lock_. libcurl calls the lock functions below with the cache as user
 * data, so the cache must outlive every handle that uses its share.
 */
#include "base/http_connection_cache.h"

#include <mutex>

#include <curl/curl.h>

namespace rovendal {

void init_curl_once() {
  static std::once_flag once;
  // call_once makes concurrent first callers wait until curl_global_init has finished.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

// Enough for the requests a process makes at once (a few threads at most).
constexpr std::size_t kMaxIdleHandles = 4;

// The access kind is ignored, so shared and single access both take the same exclusive mutex.
void lock_shared_data(CURL*, curl_lock_data data, curl_lock_access, void* cache) {
  static_cast<HttpConnectionCache*>(cache)->lock_for(data).lock();
}

void unlock_shared_data(CURL*, curl_lock_data data, void* cache) {
  static_cast<HttpConnectionCache*>(cache)->lock_for(data).unlock();
}

}  // namespace

std::shared_ptr<HttpConnectionCache> HttpConnectionCache::create() {
  return std::shared_ptr<HttpConnectionCache>(new HttpConnectionCache());
}

void* HttpConnectionCache::share_handle() {
  std::call_once(share_made_, [this] {
    init_curl_once();
    // lock_for indexes locks_ with at(), so a kind beyond its 16 mutexes would throw.
    static_assert(CURL_LOCK_DATA_LAST <= 16, "one lock for each kind of shared data");
    CURLSH* share = curl_share_init();
    if (share == nullptr)
      return;
    const bool configured =
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &lock_shared_data) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &unlock_shared_data) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
    if (!configured) {
      // A share that could not be fully configured is freed and share_ stays null, so clients run
      // without sharing; call_once means it is never tried again.
      curl_share_cleanup(share);
      return;
    }
    share_ = share;
  });
  return share_;
}

void* HttpConnectionCache::take_handle() {
  {
    std::lock_guard lock(idle_lock_);
    if (!idle_.empty()) {
      void* handle = idle_.back();
      idle_.pop_back();
      return handle;
    }
  }
  init_curl_once();
  return curl_easy_init();
}

void HttpConnectionCache::give_back(void* handle) {
  if (handle == nullptr)
    return;
  curl_easy_reset(static_cast<CURL*>(handle));
  {
    std::lock_guard lock(idle_lock_);
    // Beyond kMaxIdleHandles the handle is freed instead of kept, so at most four idle handles
    // remain.
    if (idle_.size() < kMaxIdleHandles) {
      idle_.push_back(handle);
      return;
    }
  }
  curl_easy_cleanup(static_cast<CURL*>(handle));
}

HttpConnectionCache::~HttpConnectionCache() {
  // Handles go before the share they used.
  for (void* handle : idle_)
    curl_easy_cleanup(static_cast<CURL*>(handle));
  if (share_ != nullptr)
    curl_share_cleanup(static_cast<CURLSH*>(share_));
}

}  // namespace rovendal
