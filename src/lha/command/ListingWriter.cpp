#include "lha/command/ListingWriter.h"

#include <cstdio>
#include <ctime>

namespace kiri::lha {

namespace {

constexpr std::string_view firstLinePrefix = "Listing of archive : ";
// The heading and separator lines together, line feeds included.
constexpr std::size_t headingBytes = 155;

// The heading line without its line feed: a ten-wide count, " files " and
// the column labels.
constexpr std::size_t headingLineLength = 81;
constexpr std::size_t sizeEnd = 24; // the original size ends before column 24
constexpr std::size_t ratioStart = 35;

std::string rightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The packed size in its nine columns: exact up to 999,999,999, then in
// KiB, MiB, ... rounded up ("9645062K"). Nothing reads this column back, while
// the size before it and the ratio after it stay in place.
std::string packedText(std::uint64_t packed) {
    std::string text = std::to_string(packed);
    for (const char* unit = "KMGTPE"; text.size() > 9 && *unit; ++unit) {
        packed = packed / 1024 + (packed % 1024 != 0);
        text = std::to_string(packed) + *unit;
    }
    return rightAligned(text, 9);
}

// Lays out "<size> <packed> <ratio>": the size ends at column 23 (a wider
// one takes the blanks to its left), the packed size fills 25-33 and the
// ratio starts at column 35.
std::string sizeColumns(std::uint64_t original, std::uint64_t packed, const std::string& ratio) {
    const std::string sizeText = std::to_string(original);
    return rightAligned(sizeText, std::max<std::size_t>(sizeEnd, sizeText.size() + 1)) + " " +
           packedText(packed) + " " + ratio;
}

std::string unixModeText(std::uint16_t mode) {
    std::string text(10, '-');
    switch (mode & 0170000) {
    case 0040000:
        text[0] = 'd';
        break;
    case 0120000:
        text[0] = 'l';
        break;
    default:
        break;
    }
    const char* letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
        if (mode & (0400 >> i)) {
            text[1 + i] = letters[i];
        }
    }
    // Set-id and sticky bits as ls shows them: s/t over x, S/T without it.
    const auto special = [&](std::uint16_t bit, std::size_t at, char letter) {
        if (mode & bit) {
            text[at] = text[at] == 'x' ? letter : static_cast<char>(letter - 'a' + 'A');
        }
    };
    special(04000, 3, 's');
    special(02000, 6, 's');
    special(01000, 9, 't');
    return text;
}

} // namespace

namespace {

// The ratio's "%5.1f%%" text from integers, for the common case: what printf
// makes of the double ratio whenever the exact ratio is no tie between two
// tenths and lies far enough from one for the double's error not to matter
// (1/(2*original) against an error below 1e-12 in tenths, for an original
// below 2^38). Empty when printf has to decide.
std::string ratioFromIntegers(std::uint64_t original, std::uint64_t packed) {
    constexpr std::uint64_t maxOriginal = std::uint64_t{1} << 38;
    constexpr std::uint64_t maxPacked = std::uint64_t{1} << 40; // packed * 1000 stays exact
    if (original == 0 || original >= maxOriginal || packed >= maxPacked) {
        return {};
    }
    const std::uint64_t scaled = packed * 1000;
    std::uint64_t tenths = scaled / original;
    const std::uint64_t rest = scaled % original;
    if (tenths >= 9999 || 2 * rest == original) {
        return {}; // near 1000% or a tie
    }
    if (2 * rest > original) {
        ++tenths;
    }
    char buffer[8];
    char* end = buffer + sizeof buffer;
    char* p = end;
    *--p = '%';
    *--p = static_cast<char>('0' + tenths % 10);
    *--p = '.';
    std::uint64_t whole = tenths / 10;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (end - p < 6) {
        *--p = ' ';
    }
    return std::string(p, end);
}

} // namespace

std::string ListingWriter::ratioText(std::uint64_t original, std::uint64_t packed) {
    std::string fast = ratioFromIntegers(original, packed);
    if (!fast.empty()) {
        return fast;
    }
    const double ratio =
        original == 0 ? 0.0 : static_cast<double>(packed) * 100.0 / static_cast<double>(original);
    char buffer[32];
    if (ratio < 999.95) {
        std::snprintf(buffer, sizeof buffer, "%5.1f%%", ratio);
    } else if (ratio < 99999.5) {
        std::snprintf(buffer, sizeof buffer, "%5.0f%%", ratio);
    } else {
        return "99999%";
    }
    return buffer;
}

std::string ListingWriter::dateTimeText(std::int64_t mtime) {
    const std::time_t time = static_cast<std::time_t>(mtime);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) {
        return "00-00-00 00:00:00";
    }
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%y-%m-%d %H:%M:%S", &local);
    return buffer;
}

std::string ListingWriter::attributeText(const Member& member) {
    if (member.unixMode) {
        return unixModeText(*member.unixMode);
    }
    // MS-DOS attributes: directory, archive, system, hidden, read-only.
    std::string text = "[";
    text += member.type == MemberType::Directory || (member.dosAttributes & 0x10) ? 'd' : '-';
    text += (member.dosAttributes & 0x20) ? 'a' : '-';
    text += (member.dosAttributes & 0x04) ? 's' : '-';
    text += (member.dosAttributes & 0x02) ? 'h' : '-';
    text += (member.dosAttributes & 0x01) ? 'r' : '-';
    text += "]   ";
    return text;
}

std::string ListingWriter::separatorLine() {
    return std::string(headingBytes - headingLineLength - 2, '-') + "\n";
}

std::string ListingWriter::headingLines(std::uint64_t memberCount) {
    // Columns of the labels follow the information line: Size ends at 23,
    // Packed at 33, Ratio at 40, Date at 42, Time at 51.
    std::string heading = rightAligned(std::to_string(memberCount), 10) + " files ";
    heading += "   Size    Packed  Ratio Date     Time     Attributes Method CRC";
    return heading + "\n" + separatorLine();
}

std::string ListingWriter::informationLine(const Member& member) const {
    LastTime none;
    return informationLine(member, none);
}

std::string ListingWriter::informationLine(const Member& member, LastTime& last) const {
    const std::uint64_t original = member.type == MemberType::File ? member.originalSize : 0;
    const std::uint64_t packed = member.type == MemberType::File ? member.compressedSize : 0;
    std::string line = sizeColumns(original, packed, ratioText(original, packed));
    if (line.size() < ratioStart + 6) {
        line.insert(0, ratioStart + 6 - line.size(), ' ');
    }
    if (last.text.empty() || last.mtime != member.mtime) {
        last = {member.mtime, dateTimeText(member.mtime)};
    }
    line += " " + last.text;
    line += " " + attributeText(member);
    line += " " + member.method;
    char crc[8];
    std::snprintf(crc, sizeof crc, " %04X", static_cast<unsigned>(member.crc));
    line += member.hasCrc || member.type != MemberType::File ? std::string(crc) : " ----";
    if (detailed_) {
        char extra[64];
        std::snprintf(extra, sizeof extra, " L%d %c", member.level,
                      member.osId >= 0x20 && member.osId < 0x7f ? member.osId : '-');
        line += extra;
        if (member.uid || member.gid) {
            line += " " + (member.userName.empty() ? std::to_string(member.uid.value_or(0))
                                                   : member.userName);
            line += "/" + (member.groupName.empty() ? std::to_string(member.gid.value_or(0))
                                                    : member.groupName);
        }
        if (member.type == MemberType::Symlink) {
            line += " -> " + member.linkTarget;
        }
    }
    return line + "\n";
}

std::string ListingWriter::totalsLine(std::uint64_t count, std::uint64_t original,
                                      std::uint64_t packed) {
    // The count stands right-aligned in the four characters before " files ";
    // the sums follow under the members' size columns while they fit.
    const std::string line = rightAligned(std::to_string(count), 6) + " files ";
    const std::string numbers = sizeColumns(original, packed, ratioText(original, packed));
    const std::size_t firstDigit = numbers.find_first_not_of(' ');
    if (firstDigit >= line.size()) {
        return line + numbers.substr(line.size()) + "\n";
    }
    return line + numbers.substr(firstDigit) + "\n";
}

std::string ListingWriter::write(std::string_view archiveArgumentText,
                                 const std::vector<Member>& members) const {
    std::string text;
    text.reserve(headerSize + archiveArgumentText.size() + members.size() * 120 + 200);
    write(
        archiveArgumentText, members.size(),
        [&members](std::size_t index) -> const Member& { return members[index]; },
        [&text](std::string_view piece) { text += piece; });
    return text;
}

std::string ListingWriter::opening(std::string_view archiveArgumentText, std::size_t count) {
    std::string text(firstLinePrefix);
    text += archiveArgumentText;
    text += '\n';
    text += headingLines(count);
    return text;
}

void ListingWriter::appendMember(std::string& text, const Member& member, Sums& sums,
                                 LastTime& last) const {
    text += member.path;
    text += '\n';
    text += informationLine(member, last);
    if (member.type == MemberType::File) {
        sums.original += member.originalSize;
        sums.packed += member.compressedSize;
    }
}

std::string ListingWriter::closing(std::size_t count, const Sums& sums) {
    return separatorLine() + totalsLine(count, sums.original, sums.packed);
}

void ListingWriter::write(std::string_view archiveArgumentText, std::size_t count,
                          const MemberAt& memberAt, const Sink& sink) const {
    std::string text;
    text.reserve(pieceSize + 4096);
    text += opening(archiveArgumentText, count);
    Sums sums;
    LastTime lastTime;
    for (std::size_t i = 0; i < count; ++i) {
        appendMember(text, memberAt(i), sums, lastTime);
        if (text.size() >= pieceSize) {
            sink(text);
            text.clear();
        }
    }
    text += closing(count, sums);
    sink(text);
}

} // namespace kiri::lha
