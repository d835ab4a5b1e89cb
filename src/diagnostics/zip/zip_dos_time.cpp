/*
 * Turns whole Unix seconds into the two packed MS-DOS words of a ZIP header. The seconds are split
 * by floor division into a day number and a second of the day. The day number becomes a Gregorian
 * year, month and day, which are then packed with the clock time.
 */
#include "diagnostics/zip/zip_dos_time.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kFirstDosYear = 1980;
constexpr std::int64_t kLastDosYear = 2107;

struct CivilDate {
  std::int64_t year;
  std::int64_t month;  // 1 to 12
  std::int64_t day;    // 1 to 31
};

// Rounds toward minus infinity, unlike plain /, so a moment before 1970 lands on its own day:
// floor_div(-1, 86'400) is -1, not 0.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The proleptic Gregorian date of a day number counted from 1970-01-01, by 400-year eras of
// 146,097 days counted from 0000-03-01.
CivilDate civil_from_days(std::int64_t days) {
  days += 719'468;  // days from 0000-03-01 to 1970-01-01
  const std::int64_t era = floor_div(days, 146'097);
  const std::int64_t day_of_era = days - era * 146'097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1'460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Counting months from March puts the leap day last, so each month start follows from (153 * m +
  // 2) / 5; day_of_year 0 gives m 0, day 1, March 1.
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;  // 0 is March
  const std::int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

DosDateTime dos_date_time(std::int64_t unix_seconds) {
  const std::int64_t days = floor_div(unix_seconds, kSecondsPerDay);
  const std::int64_t second_of_day = unix_seconds - days * kSecondsPerDay;
  const CivilDate date = civil_from_days(days);
  if (date.year < kFirstDosYear)
    return {0, 33};
  const std::int64_t year = date.year > kLastDosYear ? kLastDosYear : date.year;
  const std::int64_t hour = second_of_day / 3'600;
  const std::int64_t minute = second_of_day / 60 % 60;
  const std::int64_t second = second_of_day % 60;
  // Seconds are kept halved in the low 5 bits, minutes in the next 6 and hours in the top 5:
  // 13:45:31 gives 15 + 45 * 32 + 13 * 2048 = 28,079.
  return {static_cast<std::uint16_t>(second / 2 + minute * 32 + hour * 2'048),
          static_cast<std::uint16_t>(date.day + date.month * 32 + (year - kFirstDosYear) * 512)};
}

}  // namespace rovendal::diagnostics
