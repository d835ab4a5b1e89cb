#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/test_hooks.h"

namespace rovendal {

class HttpConnectionCache;

// Where the program talks to on the web and how long it waits. Built once at start and passed
// to whatever builds an HTTP client; nothing reads the environment later.
struct NetworkConfig {
  // HTTPS origins without a trailing slash.
  std::string release_service_url;  // branch list and latest releases
  std::string file_store_url;       // release manifests and files
  std::string release_store_url;    // install locations and the installer's own updates
  std::string steam_openid_url;     // the Steam OpenID provider (sign-in and claimed ids)
  // A PEM file of certificates trusted in addition to the system's (test builds only).
  std::optional<std::string> extra_ca_file;
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::milliseconds request_timeout{300'000};
  // Open connections and TLS sessions shared by every client built from this configuration and
  // its copies (one per process run). Null: each client keeps its own.
  std::shared_ptr<HttpConnectionCache> connections;
};

NetworkConfig compiled_in_network_config();

// The compiled-in configuration, with the addresses and the extra trusted CA that a test build's
// hooks give in their place.
NetworkConfig network_config(const TestHooks& hooks);

}  // namespace rovendal
