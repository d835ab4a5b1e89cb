// A helper process for the files tests: takes the operation lock or runs a file transaction in an
// emulated machine, so that tests can race real processes and kill them at crash points.
//
//   files_test_helper hold-lock ROOT LOCK       waits for a line on stdin, tries the lock once,
//                                               prints "held" or "busy", holds until stdin ends
//   files_test_helper lock-rounds ROOT LOCK JOURNAL ROUNDS
//                                               tries the lock ROUNDS times; each time it is
//                                               held, appends "+PID" and "-PID" lines to the host
//                                               file JOURNAL around a short pause
//   files_test_helper transaction ROOT          applies the shared scenario, prints "done"
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "files/file_transaction.h"
#include "files/operation_lock.h"
#include "files/transaction_scenario.h"
#include "platform/machine.h"

namespace {

using namespace rovendal;

void append_line(int fd, const std::string& line) {
  const std::string text = line + "\n";
  (void)!::write(fd, text.data(), text.size());
}

int hold_lock(platform::Machine& machine, const std::string& lock_path) {
  std::string go;
  std::getline(std::cin, go);
  auto lock = acquire_operation_lock(machine, platform::WinPath(lock_path));
  if (!lock.ok()) {
    std::cout << (lock.error().has_kind(ErrorKind::lock_busy) ? "busy"
                                                              : "error " + lock.error().text())
              << std::endl;
    return 0;
  }
  std::cout << "held" << std::endl;
  std::string rest;
  while (std::getline(std::cin, rest)) {
  }
  return 0;
}

int lock_rounds(platform::Machine& machine, const std::string& lock_path,
                const std::string& journal, int rounds) {
  const int fd = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return 2;
  const std::string pid = std::to_string(::getpid());
  int held = 0;
  for (int round = 0; round < rounds; ++round) {
    auto lock = acquire_operation_lock(machine, platform::WinPath(lock_path));
    if (!lock.ok()) {
      if (!lock.error().has_kind(ErrorKind::lock_busy)) {
        append_line(fd, "error " + lock.error().text());
        return 3;
      }
      continue;
    }
    ++held;
    append_line(fd, "+" + pid);
    ::usleep(300);
    append_line(fd, "-" + pid);
  }
  ::close(fd);
  std::cout << held << std::endl;
  return 0;
}

int transaction(platform::Machine& machine) {
  auto applied = apply_file_transaction(machine, testing::scenario_replacements(),
                                        [](const platform::WinPath&) { return success(); });
  if (!applied.ok()) {
    std::cout << "failed " << applied.error().text() << std::endl;
    return 1;
  }
  std::cout << "done" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return 64;
  const std::string command = argv[1];
  auto machine = platform::open_emulated_machine(argv[2]);
  if (!machine.ok()) {
    std::cerr << machine.error().full_text() << std::endl;
    return 65;
  }
  if (command == "hold-lock" && argc == 4)
    return hold_lock(**machine, argv[3]);
  if (command == "lock-rounds" && argc == 6) {
    return lock_rounds(**machine, argv[3], argv[4], std::stoi(argv[5]));
  }
  if (command == "transaction" && argc == 3)
    return transaction(**machine);
  return 64;
}
