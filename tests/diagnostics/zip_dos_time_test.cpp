/*
 * Table-drives dos_date_time over Unix seconds and compares the time and date fields it returns
 * with values packed by the helpers below. The cases include instants before 1980 and after 2107.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "diagnostics/zip/zip_dos_time.h"

namespace rovendal::diagnostics {
namespace {

// Puts the day in the low five bits, the month from bit 5 and the years since 1980 from bit 9.
// dos_date(1980, 1, 1) is 1 + 32 = 33, the date every case before 1980 expects.
constexpr std::uint16_t dos_date(int year, int month, int day) {
  return static_cast<std::uint16_t>(day + month * 32 + (year - 1980) * 512);
}

// Seconds are halved, so 13:45:31 packs as 15 + 45·32 + 13·2048 = 28'079.
constexpr std::uint16_t dos_time(int hour, int minute, int second) {
  return static_cast<std::uint16_t>(second / 2 + minute * 32 + hour * 2048);
}

TEST(ZipDosTimeTest, ConvertsUtcSecondsToDosFields) {
  struct Case {
    const char* what;
    std::int64_t unix_seconds;
    DosDateTime expected;
  };
  // After 2107 the expected year stays 2107 while the month, day and time follow the input.
  const Case cases[] = {
      {"1979-12-31 23:59:59", 315'532'799, {0, 33}},
      {"1980-01-01 00:00:00", 315'532'800, {0, 33}},
      {"1980-01-01 00:00:01", 315'532'801, {0, 33}},
      {"1980-01-01 00:00:02", 315'532'802, {1, 33}},
      {"2024-06-30 13:45:31", 1'719'755'131, {28'079, 22'750}},
      {"2000-02-29 12:00:00 (leap day)", 951'825'600, {dos_time(12, 0, 0), dos_date(2000, 2, 29)}},
      {"2100-03-01 00:00:00 (after a non-leap February)", 4'107'542'400, {0, dos_date(2100, 3, 1)}},
      {"2107-12-31 23:59:59", 4'354'819'199, {dos_time(23, 59, 59), dos_date(2107, 12, 31)}},
      {"2108-01-01 00:00:00", 4'354'819'200, {0, dos_date(2107, 1, 1)}},
      {"2150-03-04 05:06:08", 5'685'656'768, {dos_time(5, 6, 8), dos_date(2107, 3, 4)}},
      {"1969-12-31 23:59:59", -1, {0, 33}},
      {"1901-12-13", -2'147'483'648, {0, 33}},
      {"earliest time", std::numeric_limits<std::int64_t>::min() / 2, {0, 33}},
  };
  for (const Case& c : cases) {
    const DosDateTime converted = dos_date_time(c.unix_seconds);
    EXPECT_EQ(converted.time, c.expected.time) << c.what;
    EXPECT_EQ(converted.date, c.expected.date) << c.what;
  }
}

}  // namespace
}  // namespace rovendal::diagnostics
