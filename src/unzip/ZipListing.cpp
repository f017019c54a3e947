/*
 * Turns a list of ZIP members into listing text, in a fixed-column layout for a parser and in a
 * wider one for people. Both listings write a heading, one row a member and a totals line, adding
 * up the sizes as they go. Numbers and dates go through append(), which cuts at its buffer, so
 * member paths of any length are added to the string directly.
 */
#include "unzip/ZipListing.h"

#include "unzip/ZipArchive.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>

namespace kiri::unzip {

namespace {

// localtime_r() fills the caller's own struct, where localtime() would share one between threads.
// tm_year counts from 1900 and tm_mon from 0, so callers adjust both: 2024 arrives as 124, January
// as 0.
std::tm localTime(std::int64_t modified) {
    std::time_t time = static_cast<std::time_t>(modified);
    std::tm tm{};
    localtime_r(&time, &tm);
    return tm;
}

constexpr const char* dashLine = "-------  --------  -----  --------- ------ --------  ----\n";

// snprintf onto the end of `out`.
template <typename... Args> void append(std::string& out, const char* format, Args... args) {
    char buffer[512];
    // snprintf() returns the length the full text would have, which can exceed the buffer; the
    // min() keeps to the 511 characters that fit. A negative result, a format error, adds nothing.
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n > 0) {
        out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
    }
}

std::string ratio(std::uint64_t size, std::uint64_t packed) {
    if (size == 0) {
        return "  0.0%";
    }
    // 1000 bytes packed to 250 give 75 and " 75.0%"; 10 bytes packed to 22 give -120 and " -120%".
    double saved = 100.0 * (1.0 - static_cast<double>(packed) / static_cast<double>(size));
    // Six characters whatever the value, so that the columns after it stay
    // in place: members that grew (tiny or encrypted ones) lose the decimal.
    std::string text;
    // The limit is -99.95 and not -100 because one decimal would round values from there down to
    // "-100.0%", seven characters.
    if (saved > -99.95) {
        append(text, "%5.1f%%", saved);
    } else if (saved > -999.5) {
        append(text, "%5.0f%%", saved);
    } else {
        text = "-999+%";
    }
    return text;
}

} // namespace

std::string listingDate(std::int64_t modified) {
    std::tm tm = localTime(modified);
    std::string text;
    append(text, "%02d-%02d-%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

std::string listingTime(std::int64_t modified) {
    std::tm tm = localTime(modified);
    std::string text;
    append(text, "%02d:%02d", tm.tm_hour, tm.tm_min);
    return text;
}

std::string verboseListing(const MemberList& members) {
    std::string out;
    out.reserve(128 + members.size() * 64);
    out += "   Size    Date     Time     Packed Method CRC-32    Name\n";
    out += dashLine;
    std::uint64_t totalSize = 0;
    std::uint64_t totalPacked = 0;
    for (const Member& member : members) {
        std::tm tm = localTime(member.modified);
        append(out, "%7" PRIu64 "  %02d-%02d-%02d  %02d:%02d  %9" PRIu64 " %-6s %08" PRIx32 "  ^",
               member.size, tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
               member.packedSize, methodName(member).c_str(), member.crc);
        out += member.path;
        out += '\n';
        totalSize += member.size;
        totalPacked += member.packedSize;
    }
    out += dashLine;
    append(out, "%20" PRIu64 "  %8zu files, %" PRIu64 " bytes packed\n", totalSize, members.size(),
           totalPacked);
    return out;
}

std::string readableListing(const MemberList& members) {
    std::string out;
    out += "        Size  Method        Packed  Saved  Date        Time   CRC-32    Name\n";
    out += "------------  ------  ------------  -----  ----------  -----  --------  ----\n";
    std::uint64_t totalSize = 0;
    std::uint64_t totalPacked = 0;
    for (const Member& member : members) {
        std::tm tm = localTime(member.modified);
        append(out,
               "%12" PRIu64 "  %-6s  %12" PRIu64 " %s  %04d-%02d-%02d  %02d:%02d  %08" PRIx32 "  ",
               member.size, methodName(member).c_str(), member.packedSize,
               ratio(member.size, member.packedSize).c_str(), tm.tm_year + 1900, tm.tm_mon + 1,
               tm.tm_mday, tm.tm_hour, tm.tm_min, member.crc);
        out += member.path;
        out += member.isEncrypted() ? "  (encrypted)\n" : "\n";
        totalSize += member.size;
        totalPacked += member.packedSize;
    }
    out += "------------          ------------  -----                             ----\n";
    // The ratio is taken from the sums, not averaged over the rows: 1000 to 500 and 9000 to 900
    // give 86.0%, not 70.0%. The width of 33 ends the count under the last dash of the Name
    // column.
    append(out, "%12" PRIu64 "          %12" PRIu64 " %s  %33zu member%s\n", totalSize, totalPacked,
           ratio(totalSize, totalPacked).c_str(), members.size(), members.size() == 1 ? "" : "s");
    return out;
}

} // namespace kiri::unzip
