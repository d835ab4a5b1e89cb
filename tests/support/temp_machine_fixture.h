#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/emulated_paths.h"
#include "platform/machine.h"

namespace rovendal::test_support {

// A fresh emulated machine in a temporary folder, removed afterwards.
class MachineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "rovendal-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    auto opened = platform::open_emulated_machine(root_);
    ASSERT_TRUE(opened.ok()) << opened.error().full_text();
    machine_ = std::move(opened).value();
  }
  void TearDown() override {
    machine_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  platform::Machine& machine() { return *machine_; }
  const std::string& root() const { return root_; }

  // The host path a Windows path stands for on this machine.
  std::string host(const std::string& windows_path) const {
    auto mapped = platform::EmulatedPaths(root_).to_host(platform::WinPath(windows_path));
    EXPECT_TRUE(mapped.ok()) << windows_path;
    return mapped.ok() ? *mapped : std::string();
  }

  std::string read_host_file(const std::string& host_path) const {
    std::ifstream in(host_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string root_;
  std::unique_ptr<platform::Machine> machine_;
};

}  // namespace rovendal::test_support
