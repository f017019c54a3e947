#pragma once

#include "unzip/Member.h"

#include <string>
#include <vector>

namespace kiri::unzip {

// The "-lv" listing the application's listing parser reads:
//
//    Size    Date     Time     Packed Method CRC-32    Name
//   -------  --------  -----  --------- ------ --------  ----
//      1234  24-01-31  09:05        567 Defl:N 1a2b3c4d  ^docs/a.txt
//   -------  --------  -----  --------- ------ --------  ----
//                   1234         1 files, 567 bytes packed
//
// Per member: size right-aligned ending at column 6, date in 9-16, time in
// 19-23, the path after the line's first "^" (nothing before it can hold
// one). A size wider than seven digits pushes the rest of its line right.
// The totals line has the member count right-aligned in columns 22-29 and
// no "-" in it: the parser finds it two characters after the last "-" of
// the whole text, which is the end of the dash line.
std::string verboseListing(const MemberList& members);

// The listing `kiri-unzip l` shows to people: four-digit years, the ratio,
// the encryption mark.
std::string readableListing(const MemberList& members);

// "YY-MM-DD" and "HH:MM" in local time, as the listing gives them.
std::string listingDate(std::int64_t modified);
std::string listingTime(std::int64_t modified);

} // namespace kiri::unzip
