/*
 * Runs the built installer as a child process and gathers what it did. The input is written to a
 * file in the scratch folder, the child is forked with its standard streams redirected to three
 * files there, and the parent waits for it before reading the output files. The result is the exit
 * code plus both outputs.
 */
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace rovendal::shell::testing {

struct ChildOutcome {
  // Stays -1 only when no outcome has been filled in.
  int exit_code = -1;
  std::string standard_output;
  std::string standard_error;
};

// Reads the file as raw bytes. A file that can't be opened gives an empty string.
inline std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the built rovendal-installer with `arguments`, `input` on standard input and the
// environment of this process changed by `environment` (an empty value removes the variable).
// No display is passed on, so a windowed start cannot find one.
inline ChildOutcome run_installer(const std::vector<std::string>& arguments,
                                  const std::map<std::string, std::string>& environment,
                                  const std::string& input, const std::string& scratch_folder) {
  const std::string in_path = scratch_folder + "/stdin";
  const std::string out_path = scratch_folder + "/stdout";
  const std::string err_path = scratch_folder + "/stderr";
  // The input file is written before the fork so the child can open it as its standard input.
  std::ofstream(in_path, std::ios::binary) << input;

  // The installer path comes first, so argv[0] is also the path that execv runs.
  std::vector<std::string> argv_text{ROVENDAL_INSTALLER_PATH};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  const pid_t child = fork();
  if (child == 0) {
    // The display variables are unset before the caller's environment is applied, so a non-empty
    // entry in the map can still set one.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const auto& [name, value] : environment) {
      // An empty value removes the variable instead of setting it to "".
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (std::string& text : argv_text)
      argv.push_back(text.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit ends the child at once with 127, so the child never
    // returns into the test's own code.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ChildOutcome outcome;
  // A child killed by a signal reports 128 plus the signal number; for example, signal 9 gives
  // 137.
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The files are read only after waitpid, so the child has finished writing them.
  outcome.standard_output = read_whole_file(out_path);
  outcome.standard_error = read_whole_file(err_path);
  return outcome;
}

}  // namespace rovendal::shell::testing
