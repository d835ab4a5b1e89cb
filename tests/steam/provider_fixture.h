#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace rovendal::test_support {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The loopback Steam OpenID provider (python3-openid's server behind HTTPS with a CA made at
// start) as a child process, for as long as this object lives.
class OpenIdProviderProcess {
 public:
  // Starts the provider with its files in `folder`; ok() tells whether it listens.
  explicit OpenIdProviderProcess(const std::string& folder)
      : port_file_(folder + "/provider-port"),
        ca_file_(folder + "/provider-ca.pem"),
        script_file_(folder + "/provider-script.json") {
    int input[2];
    if (pipe(input) != 0)
      return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(input[0], 0);
      close(input[1]);
      execl("/usr/bin/python3", "/usr/bin/python3", ROVENDAL_STEAM_PROVIDER_SCRIPT, "--port-file",
            port_file_.c_str(), "--ca-out", ca_file_.c_str(), "--script", script_file_.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    stdin_ = input[1];
    // Generous: making the keys and starting Python may take a while on a busy machine.
    for (int i = 0; i < 1200 && !std::filesystem::exists(port_file_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string port = read_text(port_file_);
    if (!port.empty())
      origin_ = "https://127.0.0.1:" + port;
  }
  ~OpenIdProviderProcess() {
    if (stdin_ >= 0)
      close(stdin_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  OpenIdProviderProcess(const OpenIdProviderProcess&) = delete;
  OpenIdProviderProcess& operator=(const OpenIdProviderProcess&) = delete;

  bool ok() const { return !origin_.empty(); }
  const std::string& origin() const { return origin_; }
  const std::string& ca_file() const { return ca_file_; }
  // The faults and account of the next requests (see the provider's own description).
  void script(const nlohmann::json& script) const {
    std::ofstream(script_file_ + ".tmp") << script.dump();
    std::filesystem::rename(script_file_ + ".tmp", script_file_);
  }

 private:
  std::string port_file_;
  std::string ca_file_;
  std::string script_file_;
  std::string origin_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

}  // namespace rovendal::test_support
