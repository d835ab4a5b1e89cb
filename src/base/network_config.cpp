/*
 * Builds the network configuration from fixed production origins and a new shared connection
 * cache; a test build's hooks can replace each origin and add a trusted CA file.
 */
#include "base/network_config.h"

#include "base/http_connection_cache.h"

namespace rovendal {

NetworkConfig compiled_in_network_config() {
  NetworkConfig config;
  config.release_service_url = "https://api.rovendal.app";
  config.file_store_url = "https://files.rovendal.app";
  config.release_store_url = "https://releases.rovendal.app";
  config.steam_openid_url = "https://steamcommunity.com";
  config.connections = HttpConnectionCache::create();
  return config;
}

NetworkConfig network_config(const TestHooks& hooks) {
  NetworkConfig config = compiled_in_network_config();
  // A hook left unset keeps the compiled-in origin; the hooks never change the timeouts or the
  // connection cache.
  config.release_service_url = hooks.release_service_url.value_or(config.release_service_url);
  config.file_store_url = hooks.file_store_url.value_or(config.file_store_url);
  config.release_store_url = hooks.release_store_url.value_or(config.release_store_url);
  config.steam_openid_url = hooks.steam_openid_url.value_or(config.steam_openid_url);
  config.extra_ca_file = hooks.ca_file;
  return config;
}

}  // namespace rovendal
