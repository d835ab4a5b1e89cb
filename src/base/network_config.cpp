#include "base/network_config.h"

#include <cstdlib>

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

NetworkConfig network_config_from_environment(const EnvironmentLookup& lookup) {
  NetworkConfig config = compiled_in_network_config();
#if defined(ROVENDAL_TESTING) && ROVENDAL_TESTING
  auto take = [&](std::string_view name, std::string& target) {
    std::optional<std::string> value = lookup(name);
    if (value && !value->empty())
      target = *value;
  };
  take("ROVENDAL_RELEASE_SERVICE_URL", config.release_service_url);
  take("ROVENDAL_FILE_STORE_URL", config.file_store_url);
  take("ROVENDAL_RELEASE_STORE_URL", config.release_store_url);
  take("ROVENDAL_STEAM_OPENID_URL", config.steam_openid_url);
  std::optional<std::string> ca_file = lookup("ROVENDAL_CA_FILE");
  if (ca_file && !ca_file->empty())
    config.extra_ca_file = *ca_file;
#else
  (void)lookup;
#endif
  return config;
}

NetworkConfig load_network_config() {
  return network_config_from_environment([](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
      return std::nullopt;
    return std::string(value);
  });
}

}  // namespace rovendal
