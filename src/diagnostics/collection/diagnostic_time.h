#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/win_path.h"

namespace rovendal::diagnostics {

// A moment in 100-nanosecond steps since 1970-01-01 00:00:00 UTC, the resolution of Windows'
// FILETIME. Times before 1970 are negative.
using FileTimeTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using SystemTime = std::chrono::time_point<std::chrono::system_clock, FileTimeTicks>;

SystemTime from_unix_seconds(std::int64_t seconds);

// A calendar date and time of day in UTC.
struct UtcFields {
  std::int64_t year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Whole seconds since 1970 (the fraction dropped toward zero), then days by floor division and the
// proleptic Gregorian date of the day.
UtcFields utc_fields(SystemTime time);

// "YYYY-MM-DDTHH:MM:SSZ", the year padded to at least four digits.
std::string format_utc_timestamp(SystemTime time);

// "YYYY-MM-DD HH:MM:SS UTC", as the plain-text report shows the collection time.
std::string format_report_time(SystemTime time);

// The last-write time of `path` (links followed), or nothing when its metadata cannot be read.
std::optional<SystemTime> last_write_time(platform::FileSystem& files,
                                          const platform::WinPath& path);

// Minutes from the file's last write to `now`, to one decimal (halves away from zero); negative
// when the file is newer than `now`. Nothing when the metadata cannot be read.
std::optional<double> file_age_minutes(platform::FileSystem& files, const platform::WinPath& path,
                                       SystemTime now);
std::optional<double> age_minutes(SystemTime written, SystemTime now);

}  // namespace rovendal::diagnostics
