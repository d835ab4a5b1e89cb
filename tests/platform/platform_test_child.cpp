// A child process for the platform tests:
//   args A B ...      writes each argument followed by a NUL byte
//   env NAME          writes the variable's value, or "<unset>"
//   cwd               writes the working folder
//   exit N            exits with code N
//   crash NAME COUNT  passes crash point NAME COUNT times, writing "passed I\n" after each
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/crash_point.h"

int main(int argc, char** argv) {
  if (argc < 2)
    return 64;
  const std::string mode = argv[1];
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) {
      std::fputs(argv[i], stdout);
      std::fputc('\0', stdout);
    }
    return 0;
  }
  if (mode == "env" && argc == 3) {
    const char* value = std::getenv(argv[2]);
    std::fputs(value != nullptr ? value : "<unset>", stdout);
    return 0;
  }
  if (mode == "cwd") {
    char folder[4096];
    if (getcwd(folder, sizeof folder) == nullptr)
      return 1;
    std::fputs(folder, stdout);
    return 0;
  }
  if (mode == "exit" && argc == 3)
    return std::atoi(argv[2]);
  if (mode == "crash" && argc == 4) {
    const int count = std::atoi(argv[3]);
    for (int i = 1; i <= count; ++i) {
      rovendal::crash_point(argv[2]);
      std::printf("passed %d\n", i);
      std::fflush(stdout);
    }
    return 0;
  }
  return 64;
}
