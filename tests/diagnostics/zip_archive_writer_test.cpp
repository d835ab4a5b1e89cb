/*
 * Checks the diagnostic ZIP writer against the layout independent readers expect: Python's
 * zipfile, bsdtar, UnZip and ZipInfo must all read the archives it writes. Entries are added whole
 * with zip_add_entry, or streamed with zip_begin_entry, zip_add_entry_data and zip_end_entry or
 * zip_drop_entry, and each archive ends with zip_finish, after which the writer takes nothing
 * more. The tests cover stored and deflated entries, the DOS timestamp range, name rules, the
 * entry-count and 32-bit size limits, and write errors injected at each write in turn. They also
 * check that streamed and dropped entries leave bytes identical to the whole-entry archive.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <random>
#include <string>
#include <vector>

#include "diagnostics/zip/zip_archive_writer.h"
#include "diagnostics/zip_archive_fixture.h"
#include "diagnostics/zip_independent_readers.h"
#include "platform/fault_injecting_file_system.h"

namespace rovendal::diagnostics {
namespace {

using test_support::ExpectedZipEntry;

// Unix seconds with an odd seconds value; DOS time keeps seconds in two-second steps, so readers
// decode the 31 as 30.
constexpr std::int64_t k2024_06_30_13_45_31 = 1'719'755'131;

std::string repetitive_log(std::size_t bytes) {
  std::string text;
  // The counter modulo 60 varies the seconds, yet the text stays repetitive enough for deflate to
  // shrink it.
  for (int line = 0; text.size() < bytes; ++line)
    text += "[2026-03-01 12:00:" + std::to_string(line % 60) + "] INFO job delivered to Berlin\n";
  // Cuts to exactly the requested size, possibly in the middle of a line.
  text.resize(bytes);
  return text;
}

std::string random_bytes(std::size_t bytes, unsigned seed = 7) {
  // A fixed seed makes the bytes the same on every run, so calls with equal size and seed give
  // equal data.
  std::mt19937 generator(seed);
  std::string data(bytes, '\0');
  for (char& c : data)
    c = static_cast<char>(generator() & 0xFF);
  return data;
}

class ZipArchiveWriterTest : public test_support::ZipArchiveFixture {};

// After an injected write error, every call answers it (none succeeds any more), and the archive
// cannot be finished.
void expect_broken_from_first_failure(const std::vector<Result<void>>& results,
                                      ZipArchiveWriter&& writer) {
  // Once any result has failed, every later success is reported as an error.
  bool failed = false;
  for (const Result<void>& result : results) {
    if (!result.ok()) {
      EXPECT_EQ(result.error().text(), "Input/output error (os error 5)");
      failed = true;
    } else {
      EXPECT_FALSE(failed) << "a call succeeded after a write error";
    }
  }
  // Finishing must fail with the same system error, so a broken archive can never be completed.
  auto finished = zip_finish(std::move(writer));
  ASSERT_FALSE(finished.ok());
  EXPECT_EQ(finished.error().text(), "Input/output error (os error 5)");
}

TEST_F(ZipArchiveWriterTest, WrittenArchiveReadsBackInEveryIndependentReader) {
  // The log of 3 MiB plus 17 bytes is large enough to stream. The others cover an empty entry,
  // incompressible noise and non-ASCII names and content.
  const std::vector<ExpectedZipEntry> entries = {
      {"Rovendal/rovendal.log", repetitive_log(3 * 1024 * 1024 + 17)},
      {"Game/game.log.txt", "short text"},
      {"Installer/error.log", ""},
      {"Jobs/Euro Truck Simulator 2/rovendal_jobs/2026/opaque.bin", random_bytes(100'000)},
      {"Jobs/Čeština 日本/job.json", "{\"cargo\":\"Ｓｔｅｅｌ\"}"},
      {"diagnostic.txt", repetitive_log(20'000)},
  };
  ZipArchiveWriter writer(open_output("package.zip"));
  for (const ExpectedZipEntry& entry : entries)
    ASSERT_TRUE(zip_add_entry(writer, entry.name, entry.data, k2024_06_30_13_45_31).ok());
  finish(writer);

  test_support::expect_independent_readers_accept(host_path("package.zip"), entries);

  const auto read = test_support::read_with_python_zipfile(host_path("package.zip"));
  ASSERT_EQ(read.size(), entries.size());
  struct Expected {
    int method;
    bool shrinks;
  };
  // Only the two repetitive logs are deflated (method 8). The short, empty, random and small JSON
  // entries are stored (method 0), so their compressed size equals their size.
  const Expected expected[] = {{8, true},  {0, false}, {0, false},
                               {0, false}, {0, false}, {8, true}};
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(read[i].name);
    EXPECT_EQ(read[i].method, expected[i].method);
    if (expected[i].shrinks)
      EXPECT_LT(read[i].compressed_size, read[i].size);
    else
      EXPECT_EQ(read[i].compressed_size, read[i].size);
    // Exactly the UTF-8 name flag (bit 11) is set, and no other general-purpose flag.
    EXPECT_EQ(read[i].flags, 0x0800u);
    // Seconds 31 read back as 30 because of the two-second DOS resolution.
    EXPECT_EQ(std::vector<int>({read[i].year, read[i].month, read[i].day, read[i].hour,
                                read[i].minute, read[i].second}),
              std::vector<int>({2024, 6, 30, 13, 45, 30}));
  }
  // The empty entry has CRC 0 and size 0.
  EXPECT_EQ(read[2].crc, 0u);
  EXPECT_EQ(read[2].size, 0u);
}

TEST_F(ZipArchiveWriterTest, ArchiveWithoutEntriesIsTheEndRecordAlone) {
  ZipArchiveWriter writer(open_output("empty.zip"));
  finish(writer);
  const std::string bytes = read_host_file(host_path("empty.zip"));
  // With no entries, the file is only the 22-byte end record, with every count and offset zero.
  EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_TRUE(test_support::read_with_python_zipfile(host_path("empty.zip")).empty());
  // bsdtar lists nothing and exits 0.
  const auto bsdtar = test_support::run_reader("/usr/bin/bsdtar", {"-tf", host_path("empty.zip")});
  EXPECT_EQ(bsdtar.exit_code, 0) << bsdtar.standard_error;
  EXPECT_EQ(bsdtar.standard_output, "");
  // UnZip and ZipInfo read it as an empty archive, which they answer with their warning code 1.
  const auto unzip = test_support::run_reader("/usr/bin/unzip", {"-t", host_path("empty.zip")});
  EXPECT_EQ(unzip.exit_code, 1);
  EXPECT_NE(unzip.standard_output.find("zipfile is empty"), std::string::npos)
      << unzip.standard_output;
  const auto zipinfo = test_support::run_reader("/usr/bin/zipinfo", {host_path("empty.zip")});
  EXPECT_EQ(zipinfo.exit_code, 1);
  EXPECT_NE(zipinfo.standard_output.find("number of entries: 0"), std::string::npos)
      << zipinfo.standard_output;
}

TEST_F(ZipArchiveWriterTest, HeadersHoldTheClassicLayout) {
  ZipArchiveWriter writer(open_output("one.zip"));
  ASSERT_TRUE(zip_add_entry(writer, "a.txt", "abc", k2024_06_30_13_45_31).ok());
  finish(writer);
  // The file is compared byte for byte, so any change to a field's value or order in the local
  // header, central record or end record fails here.
  const std::string bytes = read_host_file(host_path("one.zip"));
  // CRC-32 of "abc" is 0x352441C2; DOS time 28,079 = 0x6DAF, date 22,750 = 0x58DE.
  const std::string common(
      "\x14\x00\x00\x08\x00\x00\xAF\x6D\xDE\x58\xC2\x41\x24\x35"
      "\x03\x00\x00\x00\x03\x00\x00\x00\x05\x00\x00\x00",
      26);
  // Three bytes are stored, not deflated, so the data follows the name unchanged.
  const std::string local = std::string("PK\x03\x04", 4) + common + "a.txt" + "abc";
  const std::string central =
      std::string("PK\x01\x02\x14\x00", 6) + common + std::string(14, '\0') + "a.txt";
  const std::string end = std::string("PK\x05\x06\0\0\0\0\x01\x00\x01\x00", 12) +
                          std::string("\x33\x00\x00\x00\x26\x00\x00\x00\x00\x00", 10);
  EXPECT_EQ(bytes, local + central + end);
  // The byte check alone cannot show that real readers accept the layout, so they are run as well.
  test_support::expect_independent_readers_accept(host_path("one.zip"), {{"a.txt", "abc"}});
}

TEST_F(ZipArchiveWriterTest, UnsafeNamesAreRefusedWithoutTouchingTheArchive) {
  struct Case {
    const char* name;
    bool accepted;
  };
  // Refused: an empty name, a leading slash or backslash, a ".." component with either separator,
  // and a letter drive prefix. Accepted: a doubled slash, "./", a backslash inside the name, dots
  // other than exactly "..", a drive-like part after the start, and a digit before the colon.
  const Case cases[] = {
      {"", false},         {"/a", false},      {"\\a", false},
      {"a/../b", false},   {"..", false},      {"a/..", false},
      {"a\\..\\b", false}, {"a\\../b", false}, {"C:/Windows/x", false},
      {"c:x", false},      {"x//b", true},     {"./y", true},
      {"a\\b", true},      {"a..b/...", true}, {"Game/game.log.txt", true},
      {"x/C:/y", true},    {"1:/y", true},
  };
  ZipArchiveWriter writer(open_output("names.zip"));
  std::vector<ExpectedZipEntry> accepted;
  for (const Case& c : cases) {
    // Time 0 is used because only the name rules are tested here.
    auto added = zip_add_entry(writer, c.name, "data", 0);
    EXPECT_EQ(added.ok(), c.accepted) << c.name;
    if (added.ok()) {
      accepted.push_back({c.name, "data"});
    } else {
      EXPECT_EQ(added.error().text(), "invalid archive entry name") << c.name;
    }
  }
  // Refused names add nothing, so the count equals the accepted ones.
  EXPECT_EQ(writer.entry_count(), accepted.size());
  finish(writer);
  // Listed only: "x//b" and "x" would extract to the same folder.
  test_support::expect_independent_readers_accept(host_path("names.zip"), accepted,
                                                  /*extract=*/false);
}

TEST_F(ZipArchiveWriterTest, NamesEqualAfterLowerCasingCollide) {
  ZipArchiveWriter writer(open_output("dup.zip"));
  ASSERT_TRUE(zip_add_entry(writer, "Game/game.log.txt", "one", 0).ok());
  ASSERT_TRUE(zip_add_entry(writer, "Jobs/Ärger.json", "two", 0).ok());

  // The collision test lowercases the whole name, so "GAME/Game.LOG.txt" matches
  // "Game/game.log.txt".
  auto same = zip_add_entry(writer, "GAME/Game.LOG.txt", "three", 0);
  ASSERT_FALSE(same.ok());
  EXPECT_EQ(same.error().text(), "duplicate archive entry GAME/Game.LOG.txt");
  // Lowercasing covers non-ASCII letters as well: Ä and ä collide.
  auto unicode = zip_add_entry(writer, "jobs/äRGER.JSON", "four", 0);
  ASSERT_FALSE(unicode.ok());
  EXPECT_EQ(unicode.error().text(), "duplicate archive entry jobs/äRGER.JSON");

  // A name refused by a later test stays taken.
  const std::string long_name(65'536, 'n');
  // 65,536 bytes is one more than a ZIP name's 16-bit length field can hold.
  auto too_long = zip_add_entry(writer, long_name, "five", 0);
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error().text(), "archive path is too long");
  // The second attempt fails as a duplicate, which shows the refused name was recorded before the
  // length test rejected it.
  auto again = zip_add_entry(writer, long_name, "five", 0);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().text(), "duplicate archive entry " + long_name);

  finish(writer);
  test_support::expect_independent_readers_accept(
      host_path("dup.zip"), {{"Game/game.log.txt", "one"}, {"Jobs/Ärger.json", "two"}});
}

TEST_F(ZipArchiveWriterTest, LongestNameIsAccepted) {
  // 5 + 65,530 = 65,535 bytes, the largest length the name field holds.
  const std::string name = "Jobs/" + std::string(65'535 - 5, 'n');
  ZipArchiveWriter writer(open_output("long.zip"));
  ASSERT_TRUE(zip_add_entry(writer, name, "x", 0).ok());
  finish(writer);
  // UnZip cuts names at 4,096 bytes (with a warning), so Python and bsdtar read this one.
  const auto read = test_support::read_with_python_zipfile(host_path("long.zip"));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].name, name);
  const auto bsdtar = test_support::run_reader("/usr/bin/bsdtar", {"-tf", host_path("long.zip")});
  EXPECT_EQ(bsdtar.exit_code, 0) << bsdtar.standard_error;
  EXPECT_EQ(bsdtar.standard_output, name + "\n");
}

TEST_F(ZipArchiveWriterTest, TakesSixtyFiveThousandEntriesAndRefusesOneMore) {
  ZipArchiveWriter writer(open_output("many.zip"));
  std::vector<ExpectedZipEntry> entries;
  entries.reserve(kZipMaxEntries);
  for (std::size_t i = 0; i < kZipMaxEntries; ++i) {
    // Each entry has a different name and small data, so only the count limit can refuse the extra
    // one.
    entries.push_back({"Jobs/" + std::to_string(i) + ".json", std::to_string(i * 7)});
    ASSERT_TRUE(zip_add_entry(writer, entries.back().name, entries.back().data, 0).ok()) << i;
  }
  auto one_more = zip_add_entry(writer, "Jobs/one-more.json", "x", 0);
  ASSERT_FALSE(one_more.ok());
  EXPECT_EQ(one_more.error().text(), "too many files for the diagnostic package");
  finish(writer);

  const std::string bytes = read_host_file(host_path("many.zip"));
  // The end record is the archive's last 22 bytes, since no archive comment is written.
  ASSERT_GE(bytes.size(), 22u);
  const std::string end = bytes.substr(bytes.size() - 22);
  EXPECT_EQ(end.substr(8, 4), std::string("\xE8\xFD\xE8\xFD", 4));  // 65,000 twice
  test_support::expect_independent_readers_accept(host_path("many.zip"), entries,
                                                  /*extract=*/false);
}

TEST_F(ZipArchiveWriterTest, DatesOutsideTheDosRangeAreClamped) {
  struct Case {
    const char* name;
    std::int64_t unix_seconds;
    std::vector<int> read_back;  // as Python's zipfile decodes the DOS fields
  };
  // Times before the DOS epoch clamp to its start. One second past it reads back as :00 because of
  // two-second steps, and the last second of 2107 reads back as :58.
  const std::vector<Case> cases = {
      {"1969.txt", -1, {1980, 1, 1, 0, 0, 0}},
      {"1979.txt", 315'532'799, {1980, 1, 1, 0, 0, 0}},
      {"1980.txt", 315'532'801, {1980, 1, 1, 0, 0, 0}},
      {"2107.txt", 4'354'819'199, {2107, 12, 31, 23, 59, 58}},
      {"2150.txt", 5'685'656'768, {2107, 3, 4, 5, 6, 8}},
  };
  ZipArchiveWriter writer(open_output("dates.zip"));
  for (const Case& c : cases)
    ASSERT_TRUE(zip_add_entry(writer, c.name, c.name, c.unix_seconds).ok());
  finish(writer);
  const auto read = test_support::read_with_python_zipfile(host_path("dates.zip"));
  ASSERT_EQ(read.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(std::vector<int>({read[i].year, read[i].month, read[i].day, read[i].hour,
                                read[i].minute, read[i].second}),
              cases[i].read_back)
        << cases[i].name;
  std::vector<ExpectedZipEntry> expected;
  for (const Case& c : cases)
    expected.push_back({c.name, c.name});
  test_support::expect_independent_readers_accept(host_path("dates.zip"), expected);
}

// A write that fails anywhere, in an entry's header, in the middle of its data or in the central
// directory, ends the archive: the failing call answers the system's message, and no later call
// can finish the archive as if it were whole.
TEST_F(ZipArchiveWriterTest, WriteErrorAnywhereEndsTheArchive) {
  const std::string big = random_bytes(50'000);  // goes to the file directly, past the buffer
  int total_writes = 0;
  {
    // This first pass injects no fault and only counts how many writes the three entries and
    // finish need.
    platform::FaultInjectingFileSystem counting(files());
    ZipArchiveWriter writer(open_output("count.zip", &counting));
    ASSERT_TRUE(zip_add_entry(writer, "first.bin", big, 0).ok());
    ASSERT_TRUE(zip_add_entry(writer, "small.txt", "small", 0).ok());
    ASSERT_TRUE(zip_add_entry(writer, "second.bin", big, 0).ok());
    ASSERT_TRUE(zip_finish(std::move(writer)).ok());
    total_writes = counting.writes();
  }
  // At least one write for each of the three entries and one for the directory.
  ASSERT_GE(total_writes, 4);
  test_support::expect_independent_readers_accept(
      host_path("count.zip"), {{"first.bin", big}, {"small.txt", "small"}, {"second.bin", big}});
  // Each pass fails a different write, so headers, data past the buffer and the central directory
  // are each hit once.
  for (int failing = 1; failing <= total_writes; ++failing) {
    SCOPED_TRACE("failing write " + std::to_string(failing));
    platform::FaultInjectingFileSystem faulty(files());
    faulty.fail_nth_write(failing);
    ZipArchiveWriter writer(open_output("faulty.zip", &faulty));
    std::vector<Result<void>> results;
    results.push_back(zip_add_entry(writer, "first.bin", big, 0));
    results.push_back(zip_add_entry(writer, "small.txt", "small", 0));
    results.push_back(zip_add_entry(writer, "second.bin", big, 0));
    expect_broken_from_first_failure(results, std::move(writer));
  }
}

TEST_F(ZipArchiveWriterTest, FinishedArchiveTakesNothingMore) {
  ZipArchiveWriter writer(open_output("done.zip"));
  ASSERT_TRUE(zip_add_entry(writer, "a.txt", "a", 0).ok());
  finish(writer);
  // Adding and finishing are both refused after finish, and the file keeps only a.txt.
  EXPECT_FALSE(zip_add_entry(writer, "b.txt", "b", 0).ok());
  EXPECT_FALSE(zip_finish(std::move(writer)).ok());
  test_support::expect_independent_readers_accept(host_path("done.zip"), {{"a.txt", "a"}});
}

TEST_F(ZipArchiveWriterTest, EntriesThatWouldNeedZip64AreRefused) {
  ZipArchiveWriter writer(open_output("limits.zip"));
  ASSERT_TRUE(zip_add_entry(writer, "first.txt", "first", 0).ok());
  // The size after the first entry, so any later bytes from the refused entry would show.
  const auto first_size = read_host_file(host_path("limits.zip")).size();

  // 0xFFFFFFFF bytes of data, never touched: the size test comes before any reading.
  void* huge =
      mmap(nullptr, 0xFFFFFFFFull, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(huge, MAP_FAILED);
  auto too_big =
      zip_add_entry(writer, "huge.bin", std::string_view(static_cast<char*>(huge), 0xFFFFFFFF), 0);
  munmap(huge, 0xFFFFFFFFull);
  ASSERT_FALSE(too_big.ok());
  EXPECT_EQ(too_big.error().text(), "file is too large");
  // The refused entry is not counted and writes nothing, as the file size checked next confirms.
  EXPECT_EQ(writer.entry_count(), 1u);
  EXPECT_EQ(read_host_file(host_path("limits.zip")).size(), first_size);
}

TEST_F(ZipArchiveWriterTest, ArchivePositionsBeyondThirtyTwoBitsAreRefused) {
  {
    ZipArchiveWriter writer(open_output("offset.zip"));
    // The writer's position starts just under 4 GiB, so last.txt still starts at an offset that
    // fits 32 bits.
    writer.skip_offset_for_testing(0xFFFFFFFEull);
    EXPECT_TRUE(zip_add_entry(writer, "last.txt", "x", 0).ok());
    // This entry would start past 32 bits, so it is refused.
    auto beyond = zip_add_entry(writer, "beyond.txt", "x", 0);
    ASSERT_FALSE(beyond.ok());
    EXPECT_EQ(beyond.error().text(), "diagnostic package is too large");
    auto finished = zip_finish(std::move(writer));
    // The central directory would also start past 32 bits, so finishing fails with the same
    // message.
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error().text(), "diagnostic package is too large");
  }
  {
    ZipArchiveWriter writer(open_output("directory.zip"));
    writer.skip_offset_for_testing(0xFFFFFFFEull);
    // With no entries, the directory starts at 0xFFFFFFFE, which still fits, so finishing
    // succeeds.
    EXPECT_TRUE(zip_finish(std::move(writer)).ok());
  }
}

// The bytes an archive of `entries` must take: each local header with its name and data, the
// central directory and the end record, with the sizes Python's zipfile read from it.
std::uint64_t archive_layout_size(const std::vector<test_support::ZipfileEntry>& entries) {
  // 22 bytes for the end record, then per entry a 30-byte local header, a 46-byte central record,
  // the name twice and the compressed data once. No extra fields or data descriptors are expected.
  // For a.txt with "abc": 22 + 30 + 46 + 10 + 3 = 111.
  std::uint64_t size = 22;
  for (const auto& entry : entries)
    size += 30 + 46 + 2 * entry.name.size() + entry.compressed_size;
  return size;
}

// An entry's data may come in pieces of any size; the archive is the one zip_add_entry makes of the
// whole data. Past the size that is compressed whole, the data streams into the file: text is
// deflated, and noise that deflate cannot shrink is stored, over the stream, as it would be whole.
TEST_F(ZipArchiveWriterTest, AnEntryGivenInPiecesIsTheEntryGivenWhole) {
  struct Case {
    const char* what;
    std::string data;
    std::vector<std::size_t> piece_sizes;
    int method;
  };
  // The size up to which an entry is compressed whole; larger data streams into the file.
  const std::size_t whole = kZipWholeEntryBytes;
  const std::vector<Case> cases = {
      {"nothing", "", {1}, 0},
      {"a short text", repetitive_log(5'000), {1, 333}, 8},
      {"text the size compressed whole", repetitive_log(whole), {65'536, whole}, 8},
      {"text one byte longer", repetitive_log(whole + 1), {whole, 7'777}, 8},
      {"a long log", repetitive_log(9 * whole + 3), {4'096, whole + 7, 9 * whole + 3}, 8},
      {"noise", random_bytes(3 * whole + 5), {65'536, 3 * whole + 5}, 0},
      {"text, then noise", repetitive_log(whole) + random_bytes(3 * whole), {100'000}, 8},
      {"noise, then text", random_bytes(whole / 2) + repetitive_log(6 * whole), {whole / 3}, 8},
  };
  ZipArchiveWriter at_once(open_output("whole.zip"));
  for (const Case& c : cases)
    ASSERT_TRUE(zip_add_entry(at_once, c.what, c.data, k2024_06_30_13_45_31).ok()) << c.what;
  finish(at_once);
  // The archive written from whole entries is the reference that every piecewise round must match.
  const std::string expected_bytes = read_host_file(host_path("whole.zip"));

  std::vector<ExpectedZipEntry> expected;
  for (const Case& c : cases)
    expected.push_back({c.what, c.data});
  test_support::expect_independent_readers_accept(host_path("whole.zip"), expected);
  const auto read = test_support::read_with_python_zipfile(host_path("whole.zip"));
  ASSERT_EQ(read.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(read[i].method, cases[i].method) << cases[i].what;
    if (cases[i].method == 8)
      EXPECT_LT(read[i].compressed_size, read[i].size) << cases[i].what;
    else
      EXPECT_EQ(read[i].compressed_size, read[i].size) << cases[i].what;
  }
  // Nothing of a stream that was stored over is left behind, not even after the last entry.
  EXPECT_EQ(expected_bytes.size(), archive_layout_size(read));
  // Noise as the only and last entry checks that the file is also cut back after the final
  // stored-over stream.
  ZipArchiveWriter noise_last(open_output("noise-last.zip"));
  ASSERT_TRUE(zip_add_entry(noise_last, "noise", random_bytes(2 * whole), 0).ok());
  finish(noise_last);
  const auto stored = test_support::read_with_python_zipfile(host_path("noise-last.zip"));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].method, 0);
  EXPECT_EQ(read_host_file(host_path("noise-last.zip")).size(), archive_layout_size(stored));

  for (std::size_t round = 0; round < 3; ++round) {
    ZipArchiveWriter in_pieces(open_output("pieces.zip"));
    for (const Case& c : cases) {
      // Rounds cycle through each case's piece sizes: for {1, 333}, rounds 0, 1 and 2 use 1, 333
      // and 1.
      const std::size_t piece = c.piece_sizes[round % c.piece_sizes.size()];
      ASSERT_TRUE(zip_begin_entry(in_pieces, c.what, k2024_06_30_13_45_31).ok());
      // Empty data makes no data call at all, only begin and end.
      for (std::size_t at = 0; at < c.data.size(); at += piece)
        ASSERT_TRUE(zip_add_entry_data(in_pieces, std::string_view(c.data).substr(at, piece)).ok());
      ASSERT_TRUE(zip_end_entry(in_pieces).ok()) << c.what;
    }
    finish(in_pieces);
    // == rather than EXPECT_EQ, so a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(read_host_file(host_path("pieces.zip")) == expected_bytes) << "round " << round;
  }
}

// An entry whose data could not be had after all is taken out again, however much of it was
// written: the archive is the one without it, though its name stays taken.
TEST_F(ZipArchiveWriterTest, ADroppedEntryLeavesTheArchiveAsItWas) {
  ZipArchiveWriter without(open_output("without.zip"));
  ASSERT_TRUE(zip_add_entry(without, "a.txt", "first", 0).ok());
  ASSERT_TRUE(zip_add_entry(without, "c.txt", "last", 0).ok());
  finish(without);
  // The archive with only a.txt and c.txt, which every dropped-entry archive must equal.
  const std::string expected = read_host_file(host_path("without.zip"));

  // The three sizes cover data held only in memory, a deflated stream of three times the whole
  // size, and noise of twice that size that is stored over its stream.
  for (const std::string& dropped :
       {std::string("held only"), repetitive_log(3 * kZipWholeEntryBytes),
        random_bytes(2 * kZipWholeEntryBytes)}) {
    SCOPED_TRACE(dropped.size());
    ZipArchiveWriter writer(open_output("dropped.zip"));
    ASSERT_TRUE(zip_add_entry(writer, "a.txt", "first", 0).ok());
    ASSERT_TRUE(zip_begin_entry(writer, "b.log", 0).ok());
    ASSERT_TRUE(zip_add_entry_data(writer, dropped).ok());
    // A whole entry cannot be added while another is open.
    EXPECT_FALSE(zip_add_entry(writer, "other.txt", "x", 0).ok());  // one entry at a time
    ASSERT_TRUE(zip_drop_entry(writer).ok());
    ASSERT_TRUE(zip_add_entry(writer, "c.txt", "last", 0).ok());
    // The dropped name stays taken, and the test is case-insensitive as elsewhere.
    auto again = zip_add_entry(writer, "B.LOG", "x", 0);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().text(), "duplicate archive entry B.LOG");
    finish(writer);
    EXPECT_TRUE(read_host_file(host_path("dropped.zip")) == expected);
  }
}

// A write that fails while an entry streams, in its data, in storing it over its stream, in cutting
// the file or in writing its header again, ends the archive as any write error does.
TEST_F(ZipArchiveWriterTest, WriteErrorWhileStreamingEndsTheArchive) {
  // Noise just past the whole size streams and is then stored over; the text of twice that size
  // streams and is deflated.
  const std::string noise = random_bytes(kZipWholeEntryBytes + 100'000);
  const std::string text = repetitive_log(2 * kZipWholeEntryBytes);
  const auto write_all = [&](ZipArchiveWriter& writer) {
    std::vector<Result<void>> results;
    results.push_back(zip_add_entry(writer, "noise.bin", noise, 0));
    results.push_back(zip_begin_entry(writer, "dropped.log", 0));
    results.push_back(zip_add_entry_data(writer, text));
    // The drop is part of the sequence, so the writes that undo a streamed entry are also hit by
    // injected failures.
    results.push_back(zip_drop_entry(writer));
    results.push_back(zip_add_entry(writer, "text.log", text, 0));
    return results;
  };
  int total_writes = 0;
  {
    platform::FaultInjectingFileSystem counting(files());
    ZipArchiveWriter writer(open_output("count.zip", &counting));
    // Every call must succeed without faults before the write count means anything.
    for (const Result<void>& result : write_all(writer))
      ASSERT_TRUE(result.ok()) << result.error().full_text();
    ASSERT_TRUE(zip_finish(std::move(writer)).ok());
    total_writes = counting.writes();
  }
  test_support::expect_independent_readers_accept(
      host_path("count.zip"), {{"noise.bin", noise}, {"text.log", text}}, /*extract=*/false);
  // Each pass fails one write, covering streamed data, storing over, cutting the file and
  // rewriting a header.
  for (int failing = 1; failing <= total_writes; ++failing) {
    SCOPED_TRACE("failing write " + std::to_string(failing));
    platform::FaultInjectingFileSystem faulty(files());
    faulty.fail_nth_write(failing);
    ZipArchiveWriter writer(open_output("faulty.zip", &faulty));
    expect_broken_from_first_failure(write_all(writer), std::move(writer));
  }
}

}  // namespace
}  // namespace rovendal::diagnostics
