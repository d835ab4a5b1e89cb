/*
 * Bundles a test certificate authority, a temporary folder holding its PEM file, and the release
 * services started with it. create() builds all three pieces, start() adds services, and config()
 * always points at the first service started.
 */
#include "loopback_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "base/http_connection_cache.h"

namespace rovendal::release_service {

LoopbackServices::LoopbackServices(TestCertificateAuthority authority, std::string folder)
    : authority_(std::move(authority)),
      folder_(std::move(folder)),
      ca_file_(folder_ + "/test-ca.pem") {}

Result<std::unique_ptr<LoopbackServices>> LoopbackServices::create() {
  ROVENDAL_ASSIGN_OR_RETURN(TestCertificateAuthority authority, TestCertificateAuthority::create());
  std::string pattern = (std::filesystem::temp_directory_path() / "rovendal-ca-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern becomes the new folder's path.
  if (mkdtemp(pattern.data()) == nullptr)
    return Error("could not make a temporary folder");
  std::unique_ptr<LoopbackServices> services(
      new LoopbackServices(std::move(authority), std::move(pattern)));
  // If writing the PEM fails, services is destroyed here and its destructor removes the folder.
  ROVENDAL_TRY(services->authority_.write_pem(services->ca_file_));
  return services;
}

LoopbackServices::~LoopbackServices() {
  // The services are stopped and their threads joined before their CA folder is removed.
  services_.clear();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

Result<ReleaseService*> LoopbackServices::start(Fixture fixture) {
  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<ReleaseService> service,
                            ReleaseService::start(std::move(fixture), authority_));
  services_.push_back(std::move(service));
  return services_.back().get();
}

NetworkConfig LoopbackServices::config() const {
  NetworkConfig config;
  // Before any service is started, every address in the configuration is empty.
  const std::string origin = services_.empty() ? std::string() : services_.front()->origin();
  config.release_service_url = origin;
  config.file_store_url = origin;
  config.release_store_url = origin;
  config.extra_ca_file = ca_file_;
  // Like the program's own configuration: the clients built from it and its copies share
  // their connections.
  config.connections = HttpConnectionCache::create();
  return config;
}

}  // namespace rovendal::release_service
