/*
 * Converts between packed DOS timestamps and Unix seconds through the C library's local time, so
 * results depend on the time zone in force.
 */
#include "lha/format/DosTime.h"

#include <ctime>

namespace kiri::lha {

std::int64_t dosTimeToUnix(std::uint32_t dosTime) {
    // Without this, month and day 0 would be normalised by mktime to 30 November 1979.
    if (dosTime == 0) {
        return 0;
    }
    std::tm tm{};
    tm.tm_sec = static_cast<int>(dosTime & 0x1F) * 2;
    tm.tm_min = static_cast<int>((dosTime >> 5) & 0x3F);
    tm.tm_hour = static_cast<int>((dosTime >> 11) & 0x1F);
    tm.tm_mday = static_cast<int>((dosTime >> 16) & 0x1F);
    tm.tm_mon = static_cast<int>((dosTime >> 21) & 0x0F) - 1;
    tm.tm_year = static_cast<int>((dosTime >> 25) & 0x7F) + 80;
    // Lets mktime work out whether daylight saving applies, as the DOS fields do not say.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(t);
}

std::uint32_t unixToDosTime(std::int64_t unixTime) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    // A time that cannot be converted also gets the earliest date.
    if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
        return (1u << 21) | (1u << 16); // 1980-01-01 00:00:00
    }
    if (tm.tm_year > 80 + 127) {
        return 0xFF9FBF7Du; // 2107-12-31 23:59:58
    }
    const auto year = static_cast<std::uint32_t>(tm.tm_year - 80);
    // 17 May 2024 gives (44 << 9) | (5 << 5) | 17 = 0x58B1.
    const auto date = (year << 9) | (static_cast<std::uint32_t>(tm.tm_mon + 1) << 5) |
                      static_cast<std::uint32_t>(tm.tm_mday);
    const auto time = (static_cast<std::uint32_t>(tm.tm_hour) << 11) |
                      (static_cast<std::uint32_t>(tm.tm_min) << 5) |
                      static_cast<std::uint32_t>(tm.tm_sec / 2);
    return (date << 16) | time;
}

} // namespace kiri::lha
