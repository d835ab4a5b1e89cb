#include "base/http/system_certificates.h"

#include <dirent.h>

#include <cctype>
#include <memory>
#include <string_view>

#include <curl/curl.h>

namespace rovendal::http {

namespace {

// A name OpenSSL looks a certificate up by: eight hexadecimal digits of the subject's hash, a dot
// and a sequence number ("5ad8a5d6.0").
bool is_hash_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot != 8 || dot + 1 >= name.size())
    return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (i < 8 ? !std::isxdigit(c) : i > 8 && !std::isdigit(c))
      return false;
  }
  return true;
}

}  // namespace

bool folder_holds_certificates_by_hash(const char* folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder), closedir);
  if (!dir)
    return false;
  while (const dirent* entry = readdir(dir.get())) {
    if (is_hash_name(entry->d_name))
      return true;
  }
  return false;
}

namespace {

bool find_out() {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  char* folder = nullptr;
  if (!curl || curl_easy_getinfo(curl.get(), CURLINFO_CAPATH, &folder) != CURLE_OK ||
      folder == nullptr)
    return false;
  return folder_holds_certificates_by_hash(folder);
}

}  // namespace

bool trust_system_certificates_by_folder() {
  // The system's certificate folder does not come and go while a process runs: looked at once.
  static const bool by_folder = find_out();
  return by_folder;
}

}  // namespace rovendal::http
