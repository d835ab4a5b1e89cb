#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "diagnostics/zip/zip_archive_writer.h"
#include "platform/file_system.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::test_support {

// A temp machine with a folder C:\Out for archives and helpers to write and finish them.
class ZipArchiveFixture : public MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    ASSERT_TRUE(files().create_directories(platform::WinPath("C:\\Out")).ok());
  }

  platform::FileSystem& files() { return machine().files(); }

  static std::string windows_path(const std::string& file_name) { return "C:\\Out\\" + file_name; }
  std::string host_path(const std::string& file_name) { return host(windows_path(file_name)); }

  std::unique_ptr<platform::File> open_output(const std::string& file_name,
                                              platform::FileSystem* through = nullptr) {
    platform::FileSystem& fs = through ? *through : files();
    auto file =
        fs.open(platform::WinPath(windows_path(file_name)), platform::OpenMode::create_or_truncate);
    EXPECT_TRUE(file.ok()) << file.error().full_text();
    return file.ok() ? std::move(file).value() : nullptr;
  }

  // Finishes the archive, syncs and closes the file as the package assembly does.
  void finish(diagnostics::ZipArchiveWriter& writer) {
    auto file = diagnostics::zip_finish(std::move(writer));
    ASSERT_TRUE(file.ok()) << file.error().full_text();
    ASSERT_TRUE((*file)->sync().ok());
    ASSERT_TRUE((*file)->close().ok());
  }
};

}  // namespace rovendal::test_support
