#pragma once

#include "lha/Member.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kiri::lha {

// Writes the text listing of an archive, the layout the application's
// listing parser reads at fixed places:
//
//   Listing of archive : <archive argument + blank>\n      22 + L bytes
//   <count> files    Size    Packed  Ratio Date ...\n      heading and
//   -----------------------------------------...\n      separator: 155 bytes
//   src/main.c\n                                        per member: the path,
//                      1234       567  45.9% 24-03-01 12:34:56 -rw-r--r-- -lh5- 1A2B\n
//   0         1         2         3         4         5         6
//   0123456789012345678901234567890123456789012345678901234567890
//   -----------------------------------------...\n
//        3 files        1801       567  31.5%\n          the totals line
//
// so the first member begins at offset 177 + L, where L is the length of the
// archive argument as it stood in the command with its trailing blank.
// Information line: original size right-aligned ending at column 23 (a
// wider one grows into the blanks to its left), packed size in 25-33 (shown
// in KiB, MiB, ... past nine digits), ratio in 35-40, date in 42-49, time in
// 51-58 (local time); so the columns after the size never move.
//
// The parser takes the member count from the first "files " anywhere in the
// output, so the heading line carries the count as well as the totals line:
// a member whose path holds "files " then comes too late to be mistaken for
// it. The count field is ten wide there, which keeps the heading's size fixed.
// (The first line repeats the archive argument, which may itself hold
// "files "; a reader looks for the marker after that line.)
class ListingWriter {
public:
    // `detailed` (command v) adds the header level, the OS and the owner to
    // each information line, and a symbolic link's target.
    explicit ListingWriter(bool detailed = false) : detailed_(detailed) {}

    // The listing ends with the totals: what is wrong with a damaged archive
    // is the caller's to report apart from it.
    std::string write(std::string_view archiveArgumentText,
                      const std::vector<Member>& members) const;

    // The same listing of `count` members, `memberAt(i)` giving the i-th,
    // handed to `sink` in pieces of about `pieceSize` bytes as it is written:
    // neither the members nor the text need be held whole.
    using Sink = std::function<void(std::string_view piece)>;
    using MemberAt = std::function<const Member&(std::size_t index)>;
    static constexpr std::size_t pieceSize = 64 * 1024;
    void write(std::string_view archiveArgumentText, std::size_t count, const MemberAt& memberAt,
               const Sink& sink) const;

    // The same text in three parts, for writing the member lines of parts
    // of an archive at once: the opening (first line and heading), each
    // member's two lines, and the closing (separator and totals), which
    // takes the sums of every member's lines.
    struct Sums {
        std::uint64_t original = 0;
        std::uint64_t packed = 0;
    };
    // The last modification time written and its text: members packed
    // together share their times, and finding the local time costs more than
    // the rest of a line. One per run of lines written in order.
    struct LastTime {
        std::int64_t mtime = 0;
        std::string text; // empty until a time is written
    };
    static std::string opening(std::string_view archiveArgumentText, std::size_t count);
    void appendMember(std::string& text, const Member& member, Sums& sums, LastTime& last) const;
    static std::string closing(std::size_t count, const Sums& sums);

    static std::string headingLines(std::uint64_t memberCount);
    static std::string separatorLine();
    std::string informationLine(const Member& member) const;
    static std::string totalsLine(std::uint64_t count, std::uint64_t original,
                                  std::uint64_t packed);

    // Packed size as a percentage of the original, six characters ("%5.1f%%");
    // ratios of 1000% and more drop the decimal to keep the width.
    static std::string ratioText(std::uint64_t original, std::uint64_t packed);
    // "YY-MM-DD HH:MM:SS" in local time.
    static std::string dateTimeText(std::int64_t mtime);
    static std::string attributeText(const Member& member);

    static constexpr std::size_t headerSize = 177; // plus the archive argument

private:
    std::string informationLine(const Member& member, LastTime& last) const;

    bool detailed_;
};

} // namespace kiri::lha
