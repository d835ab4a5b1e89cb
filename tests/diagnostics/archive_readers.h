/*
 * Runs unzip -t, zipinfo and bsdtar -tf on a package and expects each to exit with 0. It then has
 * Python's zipfile check every CRC, require the UTF-8 name flag on each entry, and write each
 * entry's bytes to a file named by its index. The names Python prints, one per line, are paired in
 * order with those files to fill an ArchiveEntries. The extraction folder beside the zip is
 * cleared before the run and removed after it.
 */
#pragma once

// A package read back by independent readers: unzip, zipinfo and bsdtar must accept it, and
// Python's zipfile extracts every entry, whose bytes the tests then look at.

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/zip_independent_readers.h"
#include "support/host_files.h"

namespace rovendal::diagnostics::testing {

// A missing or unreadable file gives an empty string, so a comparison fails on content instead of
// stopping the test.
inline std::string read_host_bytes(const std::string& path) {
  return test_support::read_host_file(path).value_or("");
}

struct ArchiveEntries {
  std::vector<std::string> names;  // in archive order
  std::map<std::string, std::string> bytes;
  // A lookup never inserts; an absent name yields the fixed marker, so a comparison against
  // expected bytes fails with visible text.
  const std::string& operator[](const std::string& name) const {
    static const std::string missing = "<missing entry>";
    auto found = bytes.find(name);
    return found == bytes.end() ? missing : found->second;
  }
};

inline ArchiveEntries read_archive(const std::string& zip_host_path) {
  ArchiveEntries entries;
  for (const auto& [program, arguments] :
       std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"/usr/bin/unzip", {"-t", zip_host_path}},
           {"/usr/bin/zipinfo", {zip_host_path}},
           {"/usr/bin/bsdtar", {"-tf", zip_host_path}}}) {
    // Failures are only recorded with EXPECT, so the Python extraction still runs and its results
    // can still be compared.
    const auto checked = test_support::run_reader(program, arguments);
    EXPECT_EQ(checked.exit_code, 0)
        << program << ": " << checked.standard_output << checked.standard_error;
  }
  const std::string out = zip_host_path + ".extracted";
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  // Entries are written under their index ("%05d"), never their names, so a name with separators
  // stays inside the folder; 0x800 is zipfile's bit for UTF-8 names.
  static const char* const kScript =
      "import sys, zipfile, os\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i, info in enumerate(z.infolist()):\n"
      "    assert info.flag_bits & 0x800, info.filename\n"
      "    with open(os.path.join(sys.argv[2], '%05d' % i), 'wb') as f:\n"
      "        f.write(z.read(info))\n"
      "    print(info.filename)\n";
  const auto python =
      test_support::run_reader("/usr/bin/python3", {"-c", kScript, zip_host_path, out});
  EXPECT_EQ(python.exit_code, 0) << python.standard_output << python.standard_error;
  std::istringstream names(python.standard_output);
  std::string name;
  // The nth printed name pairs with file n; for example, the third name reads "00002".
  for (int index = 0; std::getline(names, name); ++index) {
    char file[16];
    snprintf(file, sizeof file, "%05d", index);
    entries.names.push_back(name);
    // A name that repeats keeps both places in names but only the later entry's bytes.
    entries.bytes[name] = read_host_bytes(out + "/" + file);
  }
  std::filesystem::remove_all(out);
  return entries;
}

}  // namespace rovendal::diagnostics::testing
