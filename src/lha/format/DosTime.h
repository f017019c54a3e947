#pragma once

#include <cstdint>

namespace kiri::lha {

// MS-DOS date and time in local time with 2-second steps: the low word is the
// time (seconds/2, minutes, hours), the high word the date (day, month,
// year - 1980). Zero means "no time" and maps to 0.
std::int64_t dosTimeToUnix(std::uint32_t dosTime);
// Times before 1980 become 1980-01-01 00:00; after 2107 the last DOS second.
std::uint32_t unixToDosTime(std::int64_t unixTime);

} // namespace kiri::lha
