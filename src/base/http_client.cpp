/*
 * Builds the program's HTTP clients and runs one request per attempt. build reads and checks an
 * optional CA file, fills in a sleeper and a connection cache, and hands all of it to the private
 * constructor. attempt_request checks the address, borrows an easy handle from the shared cache,
 * sets its options from a TransferSetup that points at this call's locals and the client's
 * members, runs the transfer, and turns libcurl's code and what the reader saw into an
 * HttpAttempt. The handle goes back to the cache when the call returns, whatever the outcome.
 */
#include "base/http_client.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include <curl/curl.h>
#include <fmt/format.h>

#include "base/http/attempt_outcome.h"
#include "base/http/response_reader.h"
#include "base/http/run_transfer.h"
#include "base/http/transfer_options.h"
#include "base/http_connection_cache.h"
#include "base/url.h"

namespace rovendal {

namespace {

// The address a request may be sent to, written as it will be sent: only an https address is.
Result<std::string> checked_address(std::string_view url_text) {
  // A text that Url::parse refuses becomes a builder error, with the parser's error as its cause.
  Result<Url> url = Url::parse(url_text);
  if (!url.ok())
    return Error("builder error", ErrorKind::http).caused_by(url.error());
  // The address is taken as the parser writes it back, so the text that is sent and the text named
  // in any error are the same.
  std::string address = url->serialize();
  if (url->scheme() != "https") {
    return Error(fmt::format("error sending request for url ({})", address), ErrorKind::http)
        .caused_by(Error("only https addresses are allowed"));
  }
  return address;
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
    // A file that could not be opened leaves the stream failed without end of file, and is
    // reported here.
    if (!in.good() && !in.eof()) {
      return Error("builder error", ErrorKind::http)
          .caused_by(Error(fmt::format("could not read the CA file {}", *config.extra_ca_file)));
    }
    pem = content.str();
    // Only the PEM marker is looked for; the certificates themselves are not parsed at this point.
    if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
      return Error("builder error", ErrorKind::http)
          .caused_by(Error(fmt::format("no certificate in the CA file {}", *config.extra_ca_file)));
    }
  }
  // An empty sleeper falls back to the real pause, so pause() always has something to call.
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
  // A GET is a request with default options: no form body, the client's time-out and no
  // abandonment check.
  return attempt_request(url_text, limit, check, sink, HttpRequestOptions{});
}

HttpAttempt HttpClient::attempt_request(std::string_view url_text, std::uint64_t limit,
                                        const HeadCheck& check, const BodySink& sink,
                                        const HttpRequestOptions& options) const {
  Result<std::string> address = checked_address(url_text);
  if (!address.ok())
    return http::retryable_failure(std::move(address).error());

  HttpConnectionCache& connections = *connections_;
  // The deleter hands the handle back to the cache instead of freeing it. give_back resets the
  // handle's options, so the next request starts from libcurl's defaults. The reader and the error
  // buffer are declared later and are destroyed first; the handle still points at them until that
  // reset, but nothing runs on it in between.
  const auto give_back = [&connections](CURL* handle) { connections.give_back(handle); };
  std::unique_ptr<CURL, decltype(give_back)> curl(static_cast<CURL*>(connections.take_handle()),
                                                  give_back);
  // take_handle yields null only when no idle handle was there and curl_easy_init failed.
  if (!curl) {
    return http::retryable_failure(
        Error("builder error", ErrorKind::http).caused_by(Error("curl_easy_init failed")));
  }
  // The reader gets header lines and body pieces through the callbacks set below. It holds what
  // run_transfer and attempt_outcome read afterwards.
  http::ResponseReader reader(curl.get(), *address, limit, check, sink);
  // libcurl writes its account of a failure here, up to CURL_ERROR_SIZE bytes. The buffer is
  // zeroed first so that an attempt without such an account leaves it empty.
  char detail[CURL_ERROR_SIZE] = {0};
  // Every reference in the setup points at this call's locals or this client's members, and all of
  // them outlive the transfer run below, as TransferSetup requires. The request's own time-out,
  // when given, replaces the client's.
  http::set_transfer_options(
      curl.get(), http::TransferSetup{.address = *address,
                                      .connect_timeout = connect_timeout_,
                                      .request_timeout = options.timeout.value_or(request_timeout_),
                                      .form_body = options.form_body,
                                      .abandon = options.abandon,
                                      .extra_ca_pem = extra_ca_pem_,
                                      .share = connections.share_handle(),
                                      .reader = reader,
                                      .error_detail = detail});
  // Whether an abandonment check was given decides whether run_transfer uses its short waits, so
  // that the check is asked often.
  const CURLcode code = http::run_transfer(curl.get(), reader, static_cast<bool>(options.abandon));
  // Turns libcurl's code, the reader's state and libcurl's detail text into either the head or an
  // error.
  return http::attempt_outcome(code, reader, *address, detail);
}

}  // namespace rovendal
