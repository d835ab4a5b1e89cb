// rovendal-release-service --fixture FILE --port-file FILE --ca-out FILE
//
// Serves a fixture over HTTPS on 127.0.0.1 at a port the system picks, for the demo and the
// browser tests. Writes the CA certificate that signed its certificate to --ca-out (give it to
// a test build as ROVENDAL_CA_FILE) and then its port to --port-file. Stops on SIGINT or
// SIGTERM, or by itself after the fixture's idle time or lifetime.

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "fixture_file.h"
#include "release_service.h"
#include "test_certificates.h"

namespace {

using namespace rovendal::release_service;

struct Options {
  std::string fixture;
  std::string port_file;
  std::string ca_out;
};

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--fixture") {
      options.fixture = argv[i + 1];
    } else if (name == "--port-file") {
      options.port_file = argv[i + 1];
    } else if (name == "--ca-out") {
      options.ca_out = argv[i + 1];
    } else {
      return false;
    }
  }
  return (argc % 2) == 1 && !options.fixture.empty() && !options.port_file.empty() &&
         !options.ca_out.empty();
}

// Writes beside the target and renames, so a reader never sees half a port number.
bool write_atomically(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".partial";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << text;
    if (!out)
      return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "rovendal-release-service: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: rovendal-release-service --fixture FILE --port-file FILE --ca-out FILE\n");
    return 2;
  }
  // Signals are taken by one thread with sigwait; block them before any thread starts.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto fixture = load_fixture_file(options.fixture);
  if (!fixture.ok())
    return fail(fixture.error().full_text());
  auto authority = TestCertificateAuthority::create();
  if (!authority.ok())
    return fail(authority.error().full_text());
  auto written = authority->write_pem(options.ca_out);
  if (!written.ok())
    return fail(written.error().full_text());
  auto service = ReleaseService::start(std::move(fixture).value(), *authority);
  if (!service.ok())
    return fail(service.error().full_text());
  ReleaseService& running = **service;
  if (!write_atomically(options.port_file, std::to_string(running.port()) + "\n")) {
    return fail("cannot write the port file " + options.port_file);
  }
  std::printf("listening on %s\n", running.origin().c_str());
  std::fflush(stdout);

  std::thread signal_waiter([&running, signals] {
    int received = 0;
    sigwait(&signals, &received);
    running.stop();
  });
  running.wait();
  // Wake the signal thread if the service stopped by itself.
  pthread_kill(signal_waiter.native_handle(), SIGTERM);
  signal_waiter.join();
  return 0;
}
