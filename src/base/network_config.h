#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The compiled-in configuration. Test builds let ROVENDAL_RELEASE_SERVICE_URL,
// ROVENDAL_FILE_STORE_URL, ROVENDAL_RELEASE_STORE_URL and ROVENDAL_STEAM_OPENID_URL replace the
// addresses and ROVENDAL_CA_FILE add a trusted CA; other builds never look at the environment.
// Empty values count as unset.
NetworkConfig network_config_from_environment(const EnvironmentLookup& lookup);

// network_config_from_environment over the process environment. Call it once at start, before
// other threads run.
NetworkConfig load_network_config();

}  // namespace rovendal
