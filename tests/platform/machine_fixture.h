#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/emulated_machine.h"
#include "support/host_files.h"
#include "support/temp_folder.h"

namespace rovendal::platform::testing {

// A test with an emulated machine on a fresh root.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { reopen(); }
  // Opens the machine again on the same root (after changing a seed file).
  void reopen();

  FileSystem& files() { return machine_->files(); }
  Registry& registry() { return machine_->registry(); }
  // The host path a Windows path maps to.
  std::string host(const std::string& windows_path);
  // Writes a whole file through the file system under test.
  void write_file(const std::string& windows_path, const std::string& content);
  std::string read_file(const std::string& windows_path);

  test_support::TempFolder root_{"rovendal-machine"};
  std::unique_ptr<EmulatedMachine> machine_;
};

// A host file's content, or "<missing>".
inline std::string read_host(const std::string& host_path) {
  return test_support::read_host_file(host_path).value_or("<missing>");
}

}  // namespace rovendal::platform::testing
