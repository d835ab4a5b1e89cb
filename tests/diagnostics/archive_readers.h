#pragma once

// Independent readers of the packages: Python's zipfile, unzip, zipinfo and bsdtar.

#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rovendal::diagnostics::testing {

struct CommandOutput {
  int status = -1;
  std::string output;
};

inline CommandOutput run_command(const std::string& command) {
  CommandOutput result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return result;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    result.output.append(buffer, read);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

inline std::string read_host_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct ArchiveEntries {
  std::vector<std::string> names;  // in archive order
  std::map<std::string, std::string> bytes;
  const std::string& operator[](const std::string& name) const {
    static const std::string missing = "<missing entry>";
    auto found = bytes.find(name);
    return found == bytes.end() ? missing : found->second;
  }
};

// Checks the archive with all four readers and extracts it with Python's zipfile; answers every
// entry's name (in archive order) and bytes.
inline ArchiveEntries read_archive(const std::string& zip_host_path) {
  ArchiveEntries entries;
  const std::string quoted = shell_quote(zip_host_path);
  const CommandOutput unzip = run_command("unzip -t " + quoted);
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  const CommandOutput zipinfo = run_command("zipinfo " + quoted);
  EXPECT_EQ(zipinfo.status, 0) << zipinfo.output;
  const CommandOutput bsdtar = run_command("bsdtar -tf " + quoted);
  EXPECT_EQ(bsdtar.status, 0) << bsdtar.output;

  const std::string out = zip_host_path + ".extracted";
  std::filesystem::remove_all(out);
  const std::string script =
      "import sys, zipfile, os\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "bad = z.testzip()\n"
      "assert bad is None, bad\n"
      "for i, info in enumerate(z.infolist()):\n"
      "    assert info.flag_bits & 0x800, info.filename\n"
      "    with open(os.path.join(sys.argv[2], '%05d' % i), 'wb') as f:\n"
      "        f.write(z.read(info))\n"
      "    print(info.filename)\n";
  std::filesystem::create_directories(out);
  const CommandOutput python =
      run_command("python3 -c " + shell_quote(script) + " " + quoted + " " + shell_quote(out));
  EXPECT_EQ(python.status, 0) << python.output;
  if (python.status != 0)
    return entries;
  std::istringstream names(python.output);
  std::string name;
  for (int index = 0; std::getline(names, name); ++index) {
    char file[16];
    snprintf(file, sizeof file, "%05d", index);
    entries.names.push_back(name);
    entries.bytes[name] = read_host_bytes(out + "/" + file);
  }
  std::filesystem::remove_all(out);
  return entries;
}

}  // namespace rovendal::diagnostics::testing
