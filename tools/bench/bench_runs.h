#pragma once

#include <string>
#include <vector>

// Timing whole processes for the benchmarks: one run of a program, and the report of two
// programs run in turn.
namespace rovendal::bench {

struct Run {
  bool ok = false;
  double seconds = 0;      // wall time from start to exit
  double cpu_seconds = 0;  // user + system time of the program and of what it waited for
  long peak_kib = 0;       // the largest resident size of the program (and what it waited for)
  std::string output;      // what it printed on standard output
  // For each line of the output, in order: the seconds from the start until its end was read.
  std::vector<double> line_seconds;

  static Run failed() { return {}; }
};

// Starts `arguments` with the current environment plus `extra_environment` ("NAME=value"),
// writes `input` to its standard input and closes it, and waits for its exit. A run is ok when
// the program exits with 0. The program runs under rovendal-bench-peak-memory (built beside the
// benchmarks), which times it from just before its start to its exit and reports its own peak
// memory.
Run time_process(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extra_environment, const std::string& input);

// Prints, for both sets of runs (taken in turn, a then b), the medians and spread of wall time, the
// median CPU time and the peak memory; then the ratios a/b of the wall and CPU medians and the
// median of the pairwise wall ratios.
void report(const std::string& title, const std::string& name_a, const std::string& name_b,
            const std::vector<Run>& a, const std::vector<Run>& b);

}  // namespace rovendal::bench
