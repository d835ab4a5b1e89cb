// A helper process for the install crash tests: runs one install, rollback or recovery on an
// emulated machine, so that ROVENDAL_CRASH_AT can end it at a named point as a kill would.
//
//   tracker_install_helper ROOT install VERSION BUILD_ID ETS2_FOLDER|-
//   tracker_install_helper ROOT rollback
//   tracker_install_helper ROOT recover
//
// The release service's addresses and CA come from the environment (test builds). Prints "ok" or
// the failure and exits 0 or 1; a successful install or rollback prints the release it answered
// (the command's JSON reply) after "ok ". With TRACKER_HELPER_FAIL_FIRST_WRITE_OF=NAME, the first
// file whose name starts with NAME that the run opens for writing cannot be opened (an I/O error),
// so that a step can be made to fail in a run that a crash point then ends.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/network_config.h"
#include "files/operation_lock.h"
#include "install_machine.h"
#include "platform/file_system_wrapper.h"
#include "tracker/change/change_recovery.h"
#include "tracker/install/install_release.h"
#include "tracker/user_rollback.h"

namespace {

using namespace rovendal;
using namespace rovendal::tracker;

int report(const Result<std::string>& outcome) {
  if (outcome.ok()) {
    std::printf("%s\n", outcome->empty() ? "ok" : ("ok " + *outcome).c_str());
    return 0;
  }
  std::printf("%s\n", outcome.error().full_text().c_str());
  return 1;
}

Result<std::string> reply(Result<InstalledMetadata> result) {
  if (!result.ok())
    return std::move(result).error();
  return to_json(*result).dump();
}

Result<std::string> reply(Result<void> result) {
  if (!result.ok())
    return std::move(result).error();
  return std::string();
}

// Fails the first opening for writing of a file whose name starts with `prefix`.
class FailFirstWriteOf final : public platform::FileSystemWrapper {
 public:
  FailFirstWriteOf(platform::FileSystem& inner, std::string prefix)
      : FileSystemWrapper(inner), prefix_(std::move(prefix)) {}

  Result<std::unique_ptr<platform::File>> open(const platform::WinPath& path,
                                               platform::OpenMode mode) override {
    const bool writing =
        mode != platform::OpenMode::read && mode != platform::OpenMode::read_no_follow;
    if (writing && !failed_ && path.file_name().value_or("").starts_with(prefix_)) {
      failed_ = true;
      return Error::io(5, "Input/output error");
    }
    return FileSystemWrapper::open(path, mode);
  }

 private:
  std::string prefix_;
  bool failed_ = false;
};

Result<std::string> run(platform::Machine& machine, const NetworkConfig& config, int argc,
                        char** argv) {
  const std::string command = argv[2];
  if (command == "install" && argc == 6) {
    InstallEnvironment environment{machine, config, nullptr, {}, std::nullopt};
    const std::string ets2 = argv[5];
    InstallRequest request{argv[3], "production", std::string(argv[4]),
                           ets2 == "-" ? std::nullopt : std::optional<std::string>(ets2),
                           std::nullopt};
    return reply(install_release(environment, request));
  }
  if (command == "rollback")
    return reply(rollback_to_snapshot(machine, config, nullptr));
  if (command == "recover") {
    ROVENDAL_ASSIGN_OR_RETURN(
        OperationLock lock,
        acquire_operation_lock(machine, platform::WinPath(std::string(kUpdateLockPath))));
    return reply(
        recover_interrupted_change(machine, config, nullptr, "Recovery stopped while running"));
  }
  return Error("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tracker_install_helper ROOT install|rollback|recover ...\n");
    return 2;
  }
  auto opened = platform::open_emulated_machine(argv[1]);
  if (!opened.ok())
    return report(Result<std::string>(std::move(opened).error()));
  testing::InstallMachine machine(**opened);
  std::optional<FailFirstWriteOf> failing;
  if (const char* prefix = std::getenv("TRACKER_HELPER_FAIL_FIRST_WRITE_OF")) {
    failing.emplace((*opened)->files(), prefix);
    machine.files_override = &*failing;
  }
  const NetworkConfig config = network_config((*opened)->test_hooks());
  return report(run(machine, config, argc, argv));
}
