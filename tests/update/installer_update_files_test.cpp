/*
 * Checks the pending installer update record and its staged setup program on a test machine.
 * SignedMachine wraps the fixture's machine, reports kExe as the running program and sends every
 * process request to a Runner that records it and returns a preset exit code. stage() creates the
 * version folder, writes the setup bytes into it and then writes the record, so a later read finds
 * both. The tests read the record back, check which signature request was made, clear old records,
 * and put links or folders where plain files are expected.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/sha256.h"
#include "platform/machine_wrapper.h"
#include "support/temp_machine_fixture.h"
#include "update/self_update/files.h"
#include "update/self_update/signature.h"

namespace rovendal::update {
namespace {

constexpr const char* kExe = "C:\\Program Files\\Rovendal Manager\\rovendal-installer.exe";
constexpr const char* kState = "C:\\Program Files\\Rovendal Manager\\.rovendal-state";
constexpr const char* kRecord =
    "C:\\Program Files\\Rovendal Manager\\.rovendal-state\\pending-installer-update.json";
// The size and SHA-256 of these bytes go into index(), so a staged file passes only when it holds
// exactly these bytes.
const std::string kSetupBytes = "MZ a setup program";

// The registered Manager runs; PowerShell runs are recorded and end with `Runner::exit_code`.
class SignedMachine final : public platform::MachineWrapper {
 public:
  using MachineWrapper::MachineWrapper;
  platform::ProcessRunner& runner() override { return runner_; }
  // kExe sits under the InstallLocation registered in SetUp, which places kState and kRecord in
  // the same install folder.
  Result<platform::WinPath> current_executable() override { return platform::WinPath(kExe); }

  class Runner final : public platform::ProcessRunner {
   public:
    // Output stays empty and only `exit_code` varies, so the signature result depends on the code
    // alone; exit 10 with no error text gives the "(status: )" message checked below.
    Result<platform::ProcessOutcome> run(const platform::ProcessRequest& request) override {
      requests.push_back(request);
      platform::ProcessOutcome outcome;
      outcome.exit_code = exit_code;
      return outcome;
    }
    // Detached launches are recorded the same way and always succeed, so nothing is started.
    Result<void> spawn_detached(const platform::ProcessRequest& request) override {
      requests.push_back(request);
      return success();
    }
    int exit_code = 0;
    std::vector<platform::ProcessRequest> requests;
  };
  Runner runner_;
};

class PendingInstallerUpdateTest : public test_support::MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    signed_ = std::make_unique<SignedMachine>(machine());
    // SetUp stops the test if this registry write fails, because the later steps need the install
    // folder that it names.
    ASSERT_TRUE(
        machine()
            .registry()
            .set_value(platform::Hive::local_machine,
                       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovendal "
                       "Installer",
                       "InstallLocation",
                       platform::RegistryValue::string("C:\\Program Files\\Rovendal Manager"),
                       platform::RegistryView::view64)
            .ok());
    // The running Manager file has to exist at kExe; two bytes are enough for it.
    write(kExe, "MZ");
    // Store URL, running version and expected signer. 1.2.2 is older than the 1.3.0 that index()
    // offers, so a record for 1.3.0 is kept, and "CN=Maker" is the subject the check script must
    // require.
    settings_ = {"https://releases.rovendal.app", "1.2.2", "CN=Maker"};
  }

  // Maps the Windows path to its host file, creates the parent folders and replaces any earlier
  // content.
  void write(const std::string& windows_path, const std::string& bytes) {
    const std::string path = host(windows_path);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  // For "1.3.0" this gives the file name "Rovendal.Installer_1.3.0_x64-setup.exe" under
  // ".../public/installer/windows/1.3.0/x64/", together with kSetupBytes' size and digest.
  InstallerUpdateIndex index(const std::string& version = "1.3.0") const {
    const std::string name = "Rovendal.Installer_" + version + "_x64-setup.exe";
    return {
        version,
        "2026-12-01",
        {name, "https://releases.rovendal.app/public/installer/windows/" + version + "/x64/" + name,
         kSetupBytes.size(), sha256_hex(kSetupBytes)}};
  }

  // Where the code under test expects the setup program:
  // kState\installer-update\1.3.0\Rovendal.Installer_1.3.0_x64-setup.exe.
  std::string staged(const std::string& version = "1.3.0") const {
    return std::string(kState) + "\\installer-update\\" + version + "\\Rovendal.Installer_" +
           version + "_x64-setup.exe";
  }

  // Writes the record and stages its setup program.
  void stage(const InstallerUpdateIndex& update) {
    // The folder is made by the code under test before the bytes are written into it, and the
    // record is written last so that it points at a file that already exists.
    ASSERT_TRUE(installer_update_dir(*signed_, update.version).ok());
    write(staged(update.version), kSetupBytes);
    auto written = write_pending_installer_update(*signed_, settings_, update);
    ASSERT_TRUE(written.ok()) << written.error().full_text();
  }

  std::unique_ptr<SignedMachine> signed_;
  InstallerUpdateSettings settings_;
};

TEST_F(PendingInstallerUpdateTest, AWrittenRecordIsReadBackWithItsCheckedSetupProgram) {
  stage(index());
  auto pending = read_pending_installer_update(*signed_, settings_);
  ASSERT_TRUE(pending.ok()) << pending.error().full_text();
  ASSERT_TRUE(pending->has_value());
  EXPECT_EQ((*pending)->staged_path.text(), staged());
  EXPECT_EQ(read_host_file(host(kRecord)), serialize_installer_update_index(index()));
  // The signature was checked on the staged file, for the expected signer.
  ASSERT_EQ(signed_->runner_.requests.size(), 1u);
  // The staged path travels in the environment and not on the command line, and the script's last
  // argument names the signer from settings_.
  EXPECT_EQ(signed_->runner_.requests[0].extra_environment.at("ROVENDAL_SIGNATURE_PATH"), staged());
  EXPECT_EQ(signed_->runner_.requests[0].arguments.back(), signature_check_script("CN=Maker"));

  // With the check now ending in 10, a record that read cleanly before is refused on the next
  // read.
  signed_->runner_.exit_code = 10;
  pending = read_pending_installer_update(*signed_, settings_);
  ASSERT_FALSE(pending.ok());
  EXPECT_EQ(pending.error().text(),
            "Downloaded installer Authenticode signature is not valid (status: )");
}

TEST_F(PendingInstallerUpdateTest, ARecordOfTheRunningVersionOrOlderIsClearedWhenRead) {
  stage(index());
  // Once the running version equals the offered one, the offer is not newer: the read returns
  // nothing and removes the record and the whole installer-update folder.
  settings_.running_version = "1.3.0";
  auto pending = read_pending_installer_update(*signed_, settings_);
  ASSERT_TRUE(pending.ok());
  EXPECT_FALSE(pending->has_value());
  EXPECT_FALSE(std::filesystem::exists(host(kRecord)));
  EXPECT_FALSE(std::filesystem::exists(host(std::string(kState) + "\\installer-update")));
}

TEST_F(PendingInstallerUpdateTest, TheRecordIsNeverWrittenThroughALinkAtItsTemporaryName) {
  write("C:\\victim.txt", "keep me");
  std::filesystem::create_directories(host(kState));
  // A link already sits at the record's temporary name. Writing must replace the link and not
  // write through it, so the linked file keeps its text and no entry remains at ".tmp".
  std::filesystem::create_symlink(host("C:\\victim.txt"), host(std::string(kRecord) + ".tmp"));
  stage(index());
  EXPECT_EQ(read_host_file(host("C:\\victim.txt")), "keep me");
  EXPECT_EQ(read_host_file(host(kRecord)), serialize_installer_update_index(index()));
  // symlink_status also catches a link whose target is gone, where exists() on the target would
  // not.
  EXPECT_FALSE(std::filesystem::exists(
      std::filesystem::symlink_status(host(std::string(kRecord) + ".tmp"))));
}

// The cases run in order on one staged file, and each change starts from the state the previous
// case left: the changed byte overwrites the longer file, the link replaces that file, and the
// folder replaces the link.
TEST_F(PendingInstallerUpdateTest, TheStagedSetupProgramMustBeThePlainFileOfTheRecord) {
  stage(index());
  const InstallerUpdateFile file = index().file;
  const platform::WinPath path(staged());
  // A link to the correct bytes and a folder both fail the size check, which shows the check does
  // not follow the link to its target.
  const std::string size_text = "Staged installer size does not match its signed update metadata";
  struct Case {
    std::string name;
    std::function<void()> change;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"as staged", [] {}, ""},
      {"one byte more", [&] { write(staged(), kSetupBytes + "!"); }, size_text},
      {"one byte changed",
       [&] {
         std::string b = kSetupBytes;
         // Flipping one bit keeps the length at 18 bytes, so the size check passes and only the
         // hash check fails.
         b[3] ^= 1;
         write(staged(), b);
       },
       "Staged installer failed SHA-256 verification"},
      {"a link to the right bytes",
       [&] {
         write("C:\\copy.exe", kSetupBytes);
         std::filesystem::remove(host(staged()));
         std::filesystem::create_symlink(host("C:\\copy.exe"), host(staged()));
       },
       size_text},
      {"a folder",
       [&] {
         std::filesystem::remove(host(staged()));
         std::filesystem::create_directories(host(staged()));
       },
       size_text},
  };
  for (const Case& c : cases) {
    c.change();
    Result<void> checked = verify_staged_installer(*signed_, path, file);
    // An empty expected text means the check must succeed.
    EXPECT_EQ(checked.ok() ? "" : checked.error().text(), c.expected) << c.name;
  }
}

TEST_F(PendingInstallerUpdateTest, ClearingNeverFollowsALinkedUpdateFolder) {
  write("C:\\Elsewhere\\keep.txt", "keep me");
  std::filesystem::create_directories(host(kState));
  // The installer-update folder is replaced by a link to another folder. Clearing must fail and
  // leave that folder's file untouched.
  std::filesystem::create_directory_symlink(host("C:\\Elsewhere"),
                                            host(std::string(kState) + "\\installer-update"));
  Result<void> cleared = clear_pending_installer_update(*signed_);
  EXPECT_FALSE(cleared.ok());
  EXPECT_EQ(read_host_file(host("C:\\Elsewhere\\keep.txt")), "keep me");
}

}  // namespace
}  // namespace rovendal::update
