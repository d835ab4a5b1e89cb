#pragma once

#include <curl/curl.h>

namespace rovendal::http {

// libcurl's TLS context callback (CURLOPT_SSL_CTX_FUNCTION): adds the certificates of the PEM text
// at `user` (a std::string) to the context's trust store, beside the system's. A text without a
// readable certificate fails the connection.
CURLcode add_extra_certificates(CURL* curl, void* ssl_ctx, void* user);

}  // namespace rovendal::http
