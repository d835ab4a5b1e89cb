// Does nothing: linked with libcurl and OpenSSL, it shows what loading them costs.
#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

int main(int argc, char**) {
  // Keeps each library referenced, so the linker keeps it needed; never runs.
  if (argc > 100)
    return curl_version() != nullptr && OpenSSL_version_num() != 0 && TLS_method() != nullptr;
  return 0;
}
