#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "platform/host_spawn.h"
#include "support/host_files.h"

namespace rovendal::test_support {

// One entry as a test expects to read it back.
struct ExpectedZipEntry {
  std::string name;
  std::string data;
};

// What Python's zipfile reports of one entry.
struct ZipfileEntry {
  std::string name;
  int method = -1;
  std::uint64_t size = 0;
  std::uint64_t compressed_size = 0;
  std::uint32_t crc = 0;
  std::uint32_t flags = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string sha256;
};

inline platform::ProcessOutcome run_reader(const std::string& program,
                                           std::vector<std::string> arguments) {
  platform::HostCommand command;
  command.program = program;
  command.arguments = std::move(arguments);
  command.environment = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  auto outcome = platform::run_host_command(command);
  EXPECT_TRUE(outcome.ok()) << program << ": " << outcome.error().full_text();
  return outcome.ok() ? *outcome : platform::ProcessOutcome{-1, "", ""};
}

// Python's zipfile: testzip() must find no bad entry; answers every entry in central directory
// order with the SHA-256 of its data as zipfile decompresses it.
inline std::vector<ZipfileEntry> read_with_python_zipfile(const std::string& archive) {
  static const char* const kScript = R"(
import hashlib, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        print("BAD", bad)
        sys.exit(3)
    for i in z.infolist():
        d = z.read(i)
        print(i.compress_type, i.file_size, i.compress_size, i.CRC, i.flag_bits,
              *i.date_time, hashlib.sha256(d).hexdigest(), i.filename.encode().hex())
)";
  const auto outcome = run_reader("/usr/bin/python3", {"-c", kScript, archive});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_output << outcome.standard_error;
  std::vector<ZipfileEntry> entries;
  std::istringstream lines(outcome.standard_output);
  ZipfileEntry entry;
  std::string name_hex;
  while (lines >> entry.method >> entry.size >> entry.compressed_size >> entry.crc >> entry.flags >>
         entry.year >> entry.month >> entry.day >> entry.hour >> entry.minute >> entry.second >>
         entry.sha256 >> name_hex) {
    entry.name.clear();
    for (std::size_t i = 0; i + 1 < name_hex.size(); i += 2)
      entry.name.push_back(static_cast<char>(std::stoi(name_hex.substr(i, 2), nullptr, 16)));
    entries.push_back(entry);
  }
  return entries;
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// A name the extractor writes to the same relative path: plain pieces, "/" between them. UnZip 6.0
// reads the names of entries made on MS-DOS (as ours are) in the DOS code page even when the UTF-8
// flag is set, so its copies of non-ASCII names are not looked for.
inline bool extracts_to_its_own_name(const std::string& name, const std::string& tool) {
  if (name.find('\\') != std::string::npos || name.empty() || name.back() == '/')
    return false;
  if (tool == "unzip" && std::any_of(name.begin(), name.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return false;
  std::istringstream pieces(name);
  for (std::string piece; std::getline(pieces, piece, '/');)
    if (piece.empty() || piece == "." || piece == "..")
      return false;
  return true;
}

// Checks `archive` (a host path) with four independent readers: Python's zipfile (testzip and every
// entry's bytes), `unzip -t`, `zipinfo` and `bsdtar -tf` must accept it and list exactly the
// expected entries in order; unzip and bsdtar must also extract each entry byte for byte.
inline void expect_independent_readers_accept(const std::string& archive,
                                              const std::vector<ExpectedZipEntry>& expected,
                                              bool extract = true) {
  const auto zipfile_entries = read_with_python_zipfile(archive);
  ASSERT_EQ(zipfile_entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(zipfile_entries[i].name, expected[i].name);
    EXPECT_EQ(zipfile_entries[i].size, expected[i].data.size()) << expected[i].name;
    EXPECT_EQ(zipfile_entries[i].sha256, sha256_hex(expected[i].data)) << expected[i].name;
  }

  const auto unzip = run_reader("/usr/bin/unzip", {"-t", "-qq", archive});
  EXPECT_EQ(unzip.exit_code, 0) << unzip.standard_output << unzip.standard_error;

  const auto zipinfo = run_reader("/usr/bin/zipinfo", {"-1", archive});
  EXPECT_EQ(zipinfo.exit_code, 0) << zipinfo.standard_error;
  EXPECT_EQ(split_lines(zipinfo.standard_output).size(), expected.size());
  const auto zipinfo_long = run_reader("/usr/bin/zipinfo", {"-v", archive});
  EXPECT_EQ(zipinfo_long.exit_code, 0) << zipinfo_long.standard_error;

  const auto bsdtar = run_reader("/usr/bin/bsdtar", {"-tf", archive});
  EXPECT_EQ(bsdtar.exit_code, 0) << bsdtar.standard_error;
  const auto listed = split_lines(bsdtar.standard_output);
  ASSERT_EQ(listed.size(), expected.size()) << bsdtar.standard_output;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // bsdtar reads "\" in names of entries made on MS-DOS as the folder separator.
    std::string as_listed = expected[i].name;
    std::replace(as_listed.begin(), as_listed.end(), '\\', '/');
    EXPECT_EQ(listed[i], as_listed);
  }

  if (!extract)
    return;
  const std::filesystem::path target = std::filesystem::path(archive).string() + ".extracted";
  for (const char* tool : {"unzip", "bsdtar"}) {
    const std::filesystem::path folder = target / tool;
    std::filesystem::create_directories(folder);
    const auto extracted =
        std::string(tool) == "unzip"
            ? run_reader("/usr/bin/unzip", {"-o", "-qq", archive, "-d", folder.string()})
            : run_reader("/usr/bin/bsdtar", {"-xf", archive, "-C", folder.string()});
    EXPECT_EQ(extracted.exit_code, 0) << tool << ": " << extracted.standard_error;
    for (const ExpectedZipEntry& entry : expected) {
      if (!extracts_to_its_own_name(entry.name, tool))
        continue;
      EXPECT_TRUE(read_host_file((folder / entry.name).string()) == entry.data)
          << tool << " extracted " << entry.name << " differently";
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(target, ignored);
}

}  // namespace rovendal::test_support
