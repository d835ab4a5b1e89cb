// Runs a program and writes its wall time, CPU time and peak resident size, so that all three are
// the program's own.
//
//   rovendal-bench-peak-memory OUT_FILE PROGRAM [ARGUMENTS...]
//
// A process started straight from a large one (the benchmark, which holds the release service)
// reports that process's resident size as its own peak: the kernel carries the peak of the image
// an exec replaces. Started from this small program instead, the peak is the program's (and its
// children's), at least this program's own few hundred KiB. The program gets this one's standard
// streams and environment; OUT_FILE gets the peak in KiB, the seconds from just before the program
// was started until its exit was seen, and the CPU time (user + system, in seconds) of the program
// and of the children it waited for. Exits with the program's exit status (128 + the signal when it
// was killed).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: rovendal-bench-peak-memory OUT_FILE PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0)
    return 127;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child)
    return 127;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto cpu_seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  if (FILE* out = std::fopen(argv[1], "w")) {
    std::fprintf(out, "%ld %.9f %.6f\n", usage.ru_maxrss, seconds,
                 cpu_seconds(usage.ru_utime) + cpu_seconds(usage.ru_stime));
    std::fclose(out);
  }
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
