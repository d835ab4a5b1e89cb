#pragma once

#include <cstdint>

namespace rovendal::diagnostics {

// A modification time as the two 16-bit MS-DOS fields of a ZIP header.
struct DosDateTime {
  std::uint16_t time = 0;
  std::uint16_t date = 0;

  bool operator==(const DosDateTime&) const = default;
};

// The DOS date and time of a moment given in whole seconds since 1970-01-01 00:00:00 UTC, taken in
// UTC. MS-DOS dates start in 1980: anything earlier becomes 1980-01-01 00:00:00 (time 0, date 33).
// They end in 2107: a later year is written as 2107 with its own month, day and time.
DosDateTime dos_date_time(std::int64_t unix_seconds);

}  // namespace rovendal::diagnostics
