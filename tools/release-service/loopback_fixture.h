#pragma once

#include <memory>
#include <string>

#include "base/network_config.h"
#include "base/result.h"
#include "release_service.h"
#include "test_certificates.h"

namespace rovendal::release_service {

// What a test needs to talk to loopback release services: one certificate authority written to a
// temporary PEM file, the services it starts, and a configuration whose three addresses point at
// the first service and which trusts the authority. The temporary folder goes when this does.
class LoopbackServices {
 public:
  static Result<std::unique_ptr<LoopbackServices>> create();
  ~LoopbackServices();

  // Starts a service; the first one started is the one config() points at.
  Result<ReleaseService*> start(Fixture fixture);

  ReleaseService& primary() { return *services_.front(); }
  // All three addresses at the primary service, its CA trusted, time-outs as given.
  NetworkConfig config() const;
  const std::string& ca_file() const { return ca_file_; }

 private:
  LoopbackServices(TestCertificateAuthority authority, std::string folder);

  TestCertificateAuthority authority_;
  std::string folder_;
  std::string ca_file_;
  std::vector<std::unique_ptr<ReleaseService>> services_;
};

}  // namespace rovendal::release_service
