/*
 * Converts between Unix seconds and a 100-nanosecond time point, splits a time into UTC calendar
 * fields with pure integer arithmetic, formats the two timestamp styles and measures file ages in
 * minutes. Age helpers read a file's last-write time through the file-system interface and compare
 * it with a caller-given now.
 */
#include "diagnostics/collection/diagnostic_time.h"

#include <cmath>

#include <fmt/format.h>

namespace rovendal::diagnostics {

namespace {

std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  // Integer division truncates toward zero; one is taken off when the remainder is nonzero and the
  // signs differ, so floor_div(-1, 86'400) is -1.
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
    --quotient;
  return quotient;
}

}  // namespace

SystemTime from_unix_seconds(std::int64_t seconds) {
  return SystemTime(std::chrono::duration_cast<FileTimeTicks>(std::chrono::seconds(seconds)));
}

UtcFields utc_fields(SystemTime time) {
  // Whole seconds, the fraction dropped toward zero (integer division truncates).
  const std::int64_t seconds = time.time_since_epoch().count() / 10'000'000;
  // Floor division keeps the time of day in 0..86'399 before 1970 as well: one second before the
  // epoch gives day -1 and second 86'399, 23:59:59.
  const std::int64_t days = floor_div(seconds, 86'400);
  const std::int64_t second_of_day = seconds - days * 86'400;

  // Days to a civil date, in 400-year eras counted from 0000-03-01.
  const std::int64_t shifted = days + 719'468;
  // An era is 146'097 days; for day 0 the shifted count 719'468 gives era 4, day_of_era 135'080,
  // year_of_era 369, day_of_year 306, month_index 10, and so 1970-01-01.
  const std::int64_t era = floor_div(shifted, 146'097);
  const std::int64_t day_of_era = shifted - era * 146'097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1'460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  UtcFields fields;
  fields.day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  fields.month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  // The year counted here starts in March, so January and February belong to the next calendar
  // year, hence the added one.
  fields.year = year_of_era + era * 400 + (fields.month <= 2 ? 1 : 0);
  fields.hour = static_cast<int>(second_of_day / 3'600);
  fields.minute = static_cast<int>(second_of_day % 3'600 / 60);
  fields.second = static_cast<int>(second_of_day % 60);
  return fields;
}

std::string format_utc_timestamp(SystemTime time) {
  const UtcFields f = utc_fields(time);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", f.year, f.month, f.day, f.hour,
                     f.minute, f.second);
}

std::string format_report_time(SystemTime time) {
  const UtcFields f = utc_fields(time);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", f.year, f.month, f.day, f.hour,
                     f.minute, f.second);
}

std::optional<SystemTime> last_write_time(platform::FileSystem& files,
                                          const platform::WinPath& path) {
  Result<platform::Metadata> metadata = files.metadata(path, true);
  if (!metadata.ok())
    return std::nullopt;
  return from_unix_seconds(metadata->modified_unix_seconds);
}

std::optional<double> age_minutes(SystemTime written, SystemTime now) {
  const double seconds = std::chrono::duration<double>(now - written).count();
  // Rounds to tenths, halves away from zero: 100 seconds is 1.667 minutes and gives 1.7; a write
  // 30 seconds after now gives -0.5. The result always holds a value.
  return std::round(seconds / 60.0 * 10.0) / 10.0;
}

std::optional<double> file_age_minutes(platform::FileSystem& files, const platform::WinPath& path,
                                       SystemTime now) {
  const std::optional<SystemTime> written = last_write_time(files, path);
  if (!written)
    return std::nullopt;
  return age_minutes(*written, now);
}

}  // namespace rovendal::diagnostics
