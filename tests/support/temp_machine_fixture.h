#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/machine.h"
#include "support/host_files.h"
#include "support/temp_machine.h"

namespace rovendal::test_support {

// A test with a fresh emulated machine in a temporary folder, removed afterwards.
class MachineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<TempMachine>();
    ASSERT_FALSE(::testing::Test::HasFailure());
  }
  void TearDown() override { temp_.reset(); }

  platform::Machine& machine() { return temp_->machine(); }
  const std::string& root() const { return temp_->root(); }

  // The host path a Windows path stands for on this machine.
  std::string host(const std::string& windows_path) const {
    std::string mapped = temp_->host(windows_path);
    EXPECT_FALSE(mapped.empty()) << windows_path;
    return mapped;
  }

  // A host file's content, empty when it cannot be read.
  std::string read_host_file(const std::string& host_path) const {
    return test_support::read_host_file(host_path).value_or("");
  }

 private:
  std::unique_ptr<TempMachine> temp_;
};

}  // namespace rovendal::test_support
