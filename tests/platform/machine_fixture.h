#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/emulated_machine.h"

namespace rovendal::platform::testing {

// A fresh machine root in a new temporary folder, removed afterwards.
class TemporaryRoot {
 public:
  TemporaryRoot();
  ~TemporaryRoot();
  TemporaryRoot(const TemporaryRoot&) = delete;
  TemporaryRoot& operator=(const TemporaryRoot&) = delete;

  const std::string& path() const { return path_; }
  // Writes a host file below the root (for seed files).
  void write(const std::string& relative, const std::string& content) const;

 private:
  std::string path_;
};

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

  TemporaryRoot root_;
  std::unique_ptr<EmulatedMachine> machine_;
};

// A host file's content, or "<missing>".
std::string read_host(const std::string& host_path);

}  // namespace rovendal::platform::testing
