#include "base/http_client.h"

#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "base/http_connection_cache.h"
#include "base/http_status.h"
#include "base/url.h"

namespace rovendal {

namespace {

constexpr long kMaxRedirects = 10;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z')
      a = static_cast<char>(a + 32);
    if (a != prefix[i])
      return false;
  }
  return true;
}

std::string_view trim_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' ||
                           line.back() == '\t')) {
    line.remove_suffix(1);
  }
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
    line.remove_prefix(1);
  return line;
}

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The state of one transfer, shared with libcurl's callbacks.
struct Transfer {
  CURL* curl = nullptr;
  std::string url;
  std::uint64_t limit = 0;
  const HeadCheck* check = nullptr;
  const BodySink* sink = nullptr;

  // The header block being read (a transfer with redirects has several).
  long block_status = 0;
  std::string block_reason;
  std::optional<std::uint64_t> block_length;
  bool block_has_location = false;
  bool last_block_was_redirect = false;

  std::optional<HttpHead> head;
  std::uint64_t received = 0;
  std::optional<Error> stop;  // why a callback stopped the transfer
  bool stop_is_status = false;
};

void begin_header_block(Transfer& t, std::string_view status_line) {
  // "HTTP/1.1 404 Not Found" or "HTTP/2 200"
  t.block_status = 0;
  t.block_reason.clear();
  t.block_length.reset();
  t.block_has_location = false;
  const std::size_t first_space = status_line.find(' ');
  if (first_space == std::string_view::npos)
    return;
  std::string_view rest = status_line.substr(first_space + 1);
  std::size_t i = 0;
  long status = 0;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
    status = status * 10 + (rest[i] - '0');
    ++i;
  }
  t.block_status = status;
  t.block_reason = std::string(trim_line(rest.substr(i)));
}

std::optional<std::uint64_t> parse_length(std::string_view value) {
  value = trim_line(value);
  if (value.empty())
    return std::nullopt;
  std::uint64_t length = 0;
  for (char c : value) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (length > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::numeric_limits<std::uint64_t>::max();
    }
    length = length * 10 + digit;
  }
  return length;
}

Error status_error(long status, std::string_view reason, std::string_view url) {
  const std::string phrase =
      reason.empty() ? std::string(standard_reason_phrase(status)) : std::string(reason);
  const bool client = status < 500;
  std::string status_text = std::to_string(status);
  if (!phrase.empty())
    status_text += " " + phrase;
  ErrorKind kind = ErrorKind::http_status;
  if (status == 404)
    kind = ErrorKind::http_not_found;
  if (status == 422)
    kind = ErrorKind::http_unprocessable;
  return Error(fmt::format("HTTP status {} error ({}) for url ({})", client ? "client" : "server",
                           status_text, url),
               kind);
}

// Returns false to stop the transfer.
bool end_header_block(Transfer& t) {
  if (t.block_status >= 100 && t.block_status < 200)
    return true;
  t.last_block_was_redirect = is_followed_redirect(t.block_status) && t.block_has_location;
  if (t.last_block_was_redirect)
    return true;
  if (t.block_status >= 400 && t.block_status <= 599) {
    t.stop = status_error(t.block_status, t.block_reason, t.url);
    t.stop_is_status = true;
    return false;
  }
  HttpHead head;
  head.status = t.block_status;
  char* effective = nullptr;
  if (curl_easy_getinfo(t.curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    head.final_url = effective;
  }
  head.content_length = t.block_length;
  t.head = head;
  if (head.content_length && *head.content_length > t.limit) {
    t.stop = Error(std::string(kResponseTooLarge), ErrorKind::http);
    return false;
  }
  if (t.check && *t.check) {
    Result<void> checked = (*t.check)(*t.head);
    if (!checked.ok()) {
      t.stop = std::move(checked).error();
      return false;
    }
  }
  return true;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    begin_header_block(t, trim_line(line));
  } else if (trim_line(line).empty()) {
    if (!end_header_block(t))
      return 0;
  } else if (starts_with_ignoring_case(line, "content-length:")) {
    t.block_length = parse_length(line.substr(15));
  } else if (starts_with_ignoring_case(line, "location:")) {
    t.block_has_location = true;
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (!t.head) {
    // A body without a completed head: the server ended its headers in a way we did not see.
    t.stop = Error("error decoding response body", ErrorKind::http);
    return 0;
  }
  if (t.received > std::numeric_limits<std::uint64_t>::max() - length) {
    t.stop = Error(std::string(kResponseSizeOverflow), ErrorKind::http);
    return 0;
  }
  const std::uint64_t total = t.received + length;
  if (total > t.limit) {
    t.stop = Error(std::string(kResponseTooLarge), ErrorKind::http);
    return 0;
  }
  t.received = total;
  if (t.sink && *t.sink) {
    Result<void> kept = (*t.sink)(std::string_view(data, length));
    if (!kept.ok()) {
      t.stop = std::move(kept).error();
      return 0;
    }
  }
  return length;
}

// Abandons the transfer when the request's own check says so.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& abandon = *static_cast<const std::function<bool()>*>(user);
  return abandon() ? 1 : 0;
}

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

CURLcode add_extra_certificates(CURL*, void* ssl_ctx, void* user) {
  const std::string& pem = *static_cast<const std::string*>(user);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!bio)
    return CURLE_SSL_CERTPROBLEM;
  int added = 0;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, cert);  // a certificate already present is not an error
    X509_free(cert);
    ++added;
  }
  ERR_clear_error();
  return added > 0 ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

Error transport_cause(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail != nullptr && detail[0] != '\0')
    text += fmt::format(" ({})", trim_line(detail));
  return Error(std::move(text),
               code == CURLE_OPERATION_TIMEDOUT ? ErrorKind::timed_out : ErrorKind::http);
}

}  // namespace

void sleep_for_real(std::chrono::seconds pause) {
  std::this_thread::sleep_for(pause);
}

HttpClient::HttpClient(std::chrono::milliseconds connect_timeout,
                       std::chrono::milliseconds request_timeout, std::string extra_ca_pem,
                       Sleeper sleeper, std::shared_ptr<HttpConnectionCache> connections)
    : connect_timeout_(connect_timeout),
      request_timeout_(request_timeout),
      extra_ca_pem_(std::move(extra_ca_pem)),
      sleeper_(std::move(sleeper)),
      connections_(std::move(connections)) {}

Result<HttpClient> HttpClient::build(const NetworkConfig& config, Sleeper sleeper) {
  init_curl_once();
  std::string pem;
  if (config.extra_ca_file) {
    std::ifstream in(*config.extra_ca_file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in.good() && !in.eof()) {
      return Error("builder error", ErrorKind::http)
          .caused_by(Error(fmt::format("could not read the CA file {}", *config.extra_ca_file)));
    }
    pem = content.str();
    if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
      return Error("builder error", ErrorKind::http)
          .caused_by(Error(fmt::format("no certificate in the CA file {}", *config.extra_ca_file)));
    }
  }
  if (!sleeper)
    sleeper = sleep_for_real;
  // A configuration made without a cache still shares connections between this client's
  // requests.
  std::shared_ptr<HttpConnectionCache> connections =
      config.connections ? config.connections : HttpConnectionCache::create();
  return HttpClient(config.connect_timeout, config.request_timeout, std::move(pem),
                    std::move(sleeper), std::move(connections));
}

HttpAttempt HttpClient::attempt_get(std::string_view url_text, std::uint64_t limit,
                                    const HeadCheck& check, const BodySink& sink) const {
  return attempt_request(url_text, limit, check, sink, HttpRequestOptions{});
}

HttpAttempt HttpClient::attempt_request(std::string_view url_text, std::uint64_t limit,
                                        const HeadCheck& check, const BodySink& sink,
                                        const HttpRequestOptions& options) const {
  HttpAttempt attempt;
  Result<Url> url = Url::parse(url_text);
  if (!url.ok()) {
    attempt.error = Error("builder error", ErrorKind::http).caused_by(url.error());
    attempt.retryable = true;
    return attempt;
  }
  const std::string address = url->serialize();
  if (url->scheme() != "https") {
    attempt.error =
        Error(fmt::format("error sending request for url ({})", address), ErrorKind::http)
            .caused_by(Error("only https addresses are allowed"));
    attempt.retryable = true;
    return attempt;
  }

  HttpConnectionCache& connections = *connections_;
  const auto give_back = [&connections](CURL* handle) { connections.give_back(handle); };
  std::unique_ptr<CURL, decltype(give_back)> curl(static_cast<CURL*>(connections.take_handle()),
                                                  give_back);
  if (!curl) {
    attempt.error =
        Error("builder error", ErrorKind::http).caused_by(Error("curl_easy_init failed"));
    attempt.retryable = true;
    return attempt;
  }
  Transfer transfer;
  transfer.curl = curl.get();
  transfer.url = address;
  transfer.limit = limit;
  transfer.check = &check;
  transfer.sink = &sink;
  char detail[CURL_ERROR_SIZE] = {0};

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(options.timeout.value_or(request_timeout_).count()));
  if (options.form_body) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, options.form_body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(options.form_body->size()));
  }
  if (options.abandon) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::function<bool()>*>(&options.abandon));
  }
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
  if (void* share = connections.share_handle(); share != nullptr)
    curl_easy_setopt(h, CURLOPT_SHARE, static_cast<CURLSH*>(share));
  if (!extra_ca_pem_.empty()) {
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &add_extra_certificates);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, const_cast<std::string*>(&extra_ca_pem_));
  }

  const CURLcode code = options.abandon ? perform_abandonable(h) : curl_easy_perform(h);
  if (code == CURLE_OK && transfer.head) {
    attempt.head = std::move(transfer.head);
    return attempt;
  }
  if (transfer.stop) {
    attempt.body_failed = transfer.head.has_value() && !transfer.stop_is_status;
    // Our own refusal: a status is worth another attempt, anything about the body is not.
    attempt.error = std::move(transfer.stop);
    attempt.retryable = transfer.stop_is_status;
    return attempt;
  }
  if (code == CURLE_OK) {
    attempt.error =
        Error(fmt::format("error sending request for url ({})", address), ErrorKind::http)
            .caused_by(Error("the server sent no response"));
    attempt.retryable = true;
    return attempt;
  }
  Error cause = transport_cause(code, detail);
  if (transfer.head) {
    attempt.body_failed = true;
    attempt.error = Error("request or response body error", ErrorKind::http).caused_by(cause);
    return attempt;
  }
  const bool redirect_failed =
      code == CURLE_TOO_MANY_REDIRECTS ||
      (transfer.last_block_was_redirect &&
       (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT));
  const std::string_view what =
      redirect_failed ? "error following redirect" : "error sending request";
  attempt.error =
      Error(fmt::format("{} for url ({})", what, address), ErrorKind::http).caused_by(cause);
  attempt.retryable = true;
  return attempt;
}

}  // namespace rovendal
