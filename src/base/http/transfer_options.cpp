#include "base/http/transfer_options.h"

#include "base/http/extra_certificates.h"
#include "base/http/system_certificates.h"

namespace rovendal::http {

namespace {

constexpr long kMaxRedirects = 10;

// Abandons the transfer when the request's own check says so.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& abandon = *static_cast<const std::function<bool()>*>(user);
  return abandon() ? 1 : 0;
}

// Where the request goes and whom it trusts: https only, the peer's certificate and name verified,
// the configured CA certificates trusted beside the system's (looked up in the system's folder,
// not parsed from its bundle, where that folder serves: system_certificates.h), and the
// connections and TLS sessions shared with the other clients of one configuration.
void set_transport_and_trust(CURL* h, const TransferSetup& setup) {
  curl_easy_setopt(h, CURLOPT_URL, setup.address.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (setup.share != nullptr)
    curl_easy_setopt(h, CURLOPT_SHARE, static_cast<CURLSH*>(setup.share));
  if (trust_system_certificates_by_folder())
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
  if (!setup.extra_ca_pem.empty()) {
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &add_extra_certificates);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, const_cast<std::string*>(&setup.extra_ca_pem));
  }
}

// Redirects are followed, to https addresses only and at most kMaxRedirects times.
void set_redirects(CURL* h) {
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
}

// The connect and whole-request time-outs, kept without signals, which a program with threads
// cannot take.
void set_time_limits(CURL* h, const TransferSetup& setup) {
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(setup.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(setup.request_timeout.count()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
}

// A form body makes the request a POST; without one it stays a GET.
void set_request_body(CURL* h, const TransferSetup& setup) {
  if (!setup.form_body)
    return;
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, setup.form_body->data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(setup.form_body->size()));
}

// The response goes to the reader, header line by header line and body piece by piece; libcurl's
// account of a failure goes to the error buffer.
void set_receiving(CURL* h, const TransferSetup& setup) {
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &read_header_line);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &setup.reader);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &read_body_piece);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &setup.reader);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, setup.error_detail);
}

// A request that may be abandoned has its check asked through the progress callback.
void set_abandonment(CURL* h, const TransferSetup& setup) {
  if (!setup.abandon)
    return;
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::function<bool()>*>(&setup.abandon));
}

}  // namespace

void set_transfer_options(CURL* handle, const TransferSetup& setup) {
  set_transport_and_trust(handle, setup);
  set_redirects(handle);
  set_time_limits(handle, setup);
  set_request_body(handle, setup);
  set_receiving(handle, setup);
  set_abandonment(handle, setup);
}

}  // namespace rovendal::http
