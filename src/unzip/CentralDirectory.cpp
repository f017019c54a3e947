// The end of a ZIP file, read backwards:
//
//   [local header 1][data 1] ... [local header n][data n]
//   [central header 1] ... [central header n]
//   [ZIP64 end record][ZIP64 locator]      only when a field overflows
//   [end of central directory][comment]
//
//   end of central directory (22 bytes + comment)
//     0 signature 50 4b 05 06   10 entries (2)   12 directory size (4)
//     16 directory offset (4)   20 comment length (2)
//   ZIP64 locator (20 bytes, just before it)
//     0 signature 50 4b 06 07   8 offset of the ZIP64 end record (8)
//   ZIP64 end record
//     0 signature 50 4b 06 06   32 entries (8)   40 directory size (8)   48 offset (8)
//
//   central header (46 bytes + name + extra + comment)
//     0 signature 50 4b 01 02   5 host system   8 flags   10 method
//     12 DOS time   14 DOS date   16 CRC   20 packed size   24 size
//     28 name length   30 extra length   32 comment length   38 external attributes
//     42 local header offset
//   local header (30 bytes + name + extra, then the data)
//     0 signature 50 4b 03 04   26 name length   28 extra length
//
// Extra fields read: 0x0001 ZIP64 sizes and offset, 0x5455 extended
// timestamp (UTC modification time), 0x7075 Info-ZIP Unicode path.

#include "unzip/CentralDirectory.h"

#include "unzip/Error.h"
#include "unzip/NameDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <zlib.h>

namespace kiri::unzip {

namespace {

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t zip64EndSignature = 0x06064b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::size_t endSize = 22;
constexpr std::size_t zip64LocatorSize = 20;
constexpr std::size_t zip64EndSize = 56;
constexpr std::size_t centralSize = 46;
constexpr std::size_t localSize = 30;
constexpr std::size_t maxCommentSize = 0xFFFF;

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t le64(const unsigned char* p) {
    return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

void readAt(int fd, std::uint64_t offset, unsigned char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw ArchiveError(std::string("cannot read the archive: ") + std::strerror(errno));
        }
        if (n == 0) {
            throw ArchiveError("the archive is truncated");
        }
        done += static_cast<std::size_t>(n);
    }
}

struct DirectoryLocation {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
};

DirectoryLocation locateDirectory(int fd, std::uint64_t fileSize) {
    if (fileSize < endSize) {
        throw ArchiveError("not a ZIP archive (too short)");
    }
    std::size_t tailSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, endSize + maxCommentSize));
    std::vector<unsigned char> tail(tailSize);
    std::uint64_t tailStart = fileSize - tailSize;
    readAt(fd, tailStart, tail.data(), tailSize);

    // The last end record whose comment reaches exactly to the end of the file.
    std::optional<std::size_t> end;
    for (std::size_t pos = tailSize - endSize + 1; pos-- > 0;) {
        if (le32(&tail[pos]) == endSignature && pos + endSize + le16(&tail[pos + 20]) == tailSize) {
            end = pos;
            break;
        }
    }
    if (!end) {
        for (std::size_t pos = tailSize - endSize + 1; pos-- > 0;) {
            if (le32(&tail[pos]) == endSignature) {
                end = pos;
                break;
            }
        }
    }
    if (!end) {
        throw ArchiveError("not a ZIP archive (no end of central directory)");
    }
    const unsigned char* record = &tail[*end];
    DirectoryLocation location{le32(record + 16), le32(record + 12), le16(record + 10)};
    std::uint64_t endOffset = tailStart + *end;

    if (endOffset >= zip64LocatorSize) {
        unsigned char locator[zip64LocatorSize];
        readAt(fd, endOffset - zip64LocatorSize, locator, sizeof locator);
        if (le32(locator) == zip64LocatorSignature) {
            std::uint64_t zip64Offset = le64(locator + 8);
            if (zip64Offset > fileSize - zip64EndSize) {
                throw ArchiveError("the ZIP64 end record lies outside the archive");
            }
            unsigned char zip64[zip64EndSize];
            readAt(fd, zip64Offset, zip64, sizeof zip64);
            if (le32(zip64) != zip64EndSignature) {
                throw ArchiveError("the ZIP64 end record is damaged");
            }
            location = {le64(zip64 + 48), le64(zip64 + 40), le64(zip64 + 32)};
            endOffset = zip64Offset;
        }
    }
    if (location.offset > endOffset || location.size > endOffset - location.offset) {
        throw ArchiveError("the central directory lies outside the archive");
    }
    return location;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(int year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

std::int64_t utcOffsetAt(std::int64_t instant) {
    std::time_t time = static_cast<std::time_t>(instant);
    std::tm tm{};
    localtime_r(&time, &tm);
    return tm.tm_gmtoff;
}

// DOS times are local times. Not mktime: glibc's mktime looks at the time
// zone file again on every call, which costs a system call per member.
std::int64_t fromDosTime(std::uint16_t time, std::uint16_t date) {
    unsigned month = std::clamp((date >> 5) & 0x0F, 1, 12);
    unsigned day = std::max(date & 0x1F, 1);
    std::int64_t asUtc = daysFromCivil(1980 + (date >> 9), month, day) * 86400 +
                         (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
    // Two rounds settle the offset across a daylight-saving change.
    std::int64_t instant = asUtc - utcOffsetAt(asUtc);
    return asUtc - utcOffsetAt(instant);
}

struct Extras {
    std::optional<std::uint64_t> size, packedSize, offset;
    std::optional<std::int64_t> modified;
    std::optional<std::string> unicodePath;
};

Extras readExtras(const unsigned char* p, std::size_t length, bool needSize, bool needPacked,
                  bool needOffset, std::string_view rawName) {
    Extras extras;
    std::size_t pos = 0;
    while (pos + 4 <= length) {
        std::uint16_t id = le16(p + pos);
        std::size_t size = le16(p + pos + 2);
        const unsigned char* data = p + pos + 4;
        if (pos + 4 + size > length) {
            break;
        }
        if (id == 0x0001) {
            std::size_t at = 0;
            auto take = [&](bool wanted, std::optional<std::uint64_t>& field) {
                if (wanted && at + 8 <= size) {
                    field = le64(data + at);
                    at += 8;
                }
            };
            take(needSize, extras.size);
            take(needPacked, extras.packedSize);
            take(needOffset, extras.offset);
        } else if (id == 0x5455 && size >= 5 && (data[0] & 1)) {
            extras.modified = static_cast<std::int32_t>(le32(data + 1));
        } else if (id == 0x7075 && size >= 5 && data[0] == 1) {
            auto nameCrc = crc32(0, reinterpret_cast<const Bytef*>(rawName.data()),
                                 static_cast<uInt>(rawName.size()));
            std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5);
            if (le32(data + 1) == nameCrc && isValidUtf8(text)) {
                extras.unicodePath = std::string(text);
            }
        }
        pos += 4 + size;
    }
    return extras;
}

// The central directory read through a window of a few hundred KiB
// instead of whole: one entry at a time, each whole in the window.
class DirectoryWindow {
public:
    DirectoryWindow(int fd, std::uint64_t offset, std::uint64_t size)
        : fd_(fd), offset_(offset), size_(size) {}

    // The next entry, whole in the window (its name, extra field and
    // comment after the fixed part) until the next call; null where no
    // central header follows. Throws ArchiveError when the entry runs past
    // the directory.
    const unsigned char* next() {
        position_ += current_;
        current_ = 0;
        if (!reach(centralSize) || le32(at()) != centralSignature) {
            return nullptr;
        }
        const unsigned char* header = at();
        const std::size_t total =
            centralSize + le16(header + 28) + le16(header + 30) + le16(header + 32);
        if (!reach(total)) {
            throw ArchiveError("the central directory is damaged (entry " +
                               std::to_string(++entries_) + ")");
        }
        ++entries_;
        current_ = total;
        return at();
    }

private:
    // At least `size` bytes from the current entry in the window, reading
    // on when needed; false when the directory has fewer left.
    bool reach(std::size_t size) {
        if (size_ - position_ < size) {
            return false;
        }
        if (position_ - windowStart_ + size <= window_.size()) {
            return true;
        }
        const std::size_t length = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max(windowSize, size), size_ - position_));
        window_.resize(length);
        windowStart_ = position_;
        readAt(fd_, offset_ + position_, window_.data(), length);
        return true;
    }
    const unsigned char* at() const { return &window_[position_ - windowStart_]; }

    static constexpr std::size_t windowSize = 512 * 1024;
    int fd_;
    std::uint64_t offset_, size_;
    std::uint64_t position_ = 0, windowStart_ = 0;
    std::size_t current_ = 0; // the length of the entry next() gave last
    std::size_t entries_ = 0; // how many entries next() gave
    std::vector<unsigned char> window_;
};

// Where one member's bytes begin (its local header), for the check that no
// two members share bytes.
struct Span {
    std::uint64_t begin = 0;
    std::uint64_t packedSize = 0;
    std::uint32_t index = notKept; // in the members kept
    static constexpr std::uint32_t notKept = 0xFFFFFFFF;
};

// The local header must agree with the central one: same name and method,
// and the same CRC and sizes unless they follow in a data descriptor (then
// the local fields may be zero; bsdtar fills in some of them).
void compareLocalHeader(const unsigned char* local, std::string_view localName,
                        std::string_view centralName, const Member& member) {
    auto fail = [&](const std::string& what) {
        throw ArchiveError("the archive is inconsistent: the local header of " + member.path +
                           " disagrees with the central directory (" + what + ")");
    };
    if (localName != centralName) {
        fail("name");
    }
    if (le16(local + 8) != member.method) {
        fail("method");
    }
    bool descriptor = (le16(local + 6) & 0x0008) != 0;
    auto agrees = [&](std::uint32_t localValue, std::uint64_t central) {
        return localValue == central || localValue == 0xFFFFFFFF || (descriptor && localValue == 0);
    };
    if (!agrees(le32(local + 14), member.crc) || !agrees(le32(local + 18), member.packedSize) ||
        !agrees(le32(local + 22), member.size)) {
        fail("CRC or sizes");
    }
}

// Orders the members by where their bytes begin and gives each the space up
// to the next one (or the directory). What the directory alone shows is
// checked here: every local header inside the data area, and no member's
// header and data (at least 30 bytes and its packed size) reaching into the
// next one. The local header's own lengths are checked when it is read.
using SpanList = std::vector<Span, LargeBlockAllocator<Span>>;

// A member by its path, or by its offset when it was not kept.
std::string nameOf(const MemberList& members, const Span& span) {
    return span.index == Span::notKept ? "at offset " + std::to_string(span.begin)
                                       : members[span.index].path;
}

// The member of `span` against the next one's begin (`next`, or the
// directory's offset for the last): its local header inside the data area,
// and its header and data (at least 30 bytes and its packed size) ending
// before `end`. The local header's own lengths are checked when it is read.
void checkSpace(MemberList& members, const Span& span, const Span* next,
                std::uint64_t directoryOffset) {
    const std::uint64_t end = next ? next->begin : directoryOffset;
    if (span.begin > directoryOffset || directoryOffset - span.begin < localSize) {
        throw ArchiveError("member " + nameOf(members, span) +
                           " has its header outside the data area");
    }
    const bool fits =
        end - span.begin >= localSize && span.packedSize <= end - span.begin - localSize;
    if (!fits && next) {
        throw ArchiveError("members " + nameOf(members, span) + " and " + nameOf(members, *next) +
                           " overlap (refused as a zip bomb)");
    }
    if (!fits) {
        throw ArchiveError("member " + nameOf(members, span) +
                           " runs into the central directory (damaged archive or zip bomb)");
    }
    if (span.index != Span::notKept) {
        members[span.index].spaceEnd = end;
    }
}

// The spaces of members listed in any order: ordered by where their bytes
// begin, then each checked against the next.
void assignSpaces(MemberList& members, SpanList& spans, std::uint64_t directoryOffset) {
    const auto byOffset = [](const Span& a, const Span& b) { return a.begin < b.begin; };
    std::sort(spans.begin(), spans.end(), byOffset);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        checkSpace(members, spans[i], i + 1 < spans.size() ? &spans[i + 1] : nullptr,
                   directoryOffset);
    }
}

// One reading of the directory. Writers list the members in file order:
// then each member is checked against the next as they come, and nothing is
// held for it (`collect` false); at the first one out of order this gives
// up (nullopt) and the directory is read again collecting every span.
std::optional<CentralDirectory> readDirectory(int fd, const DirectoryLocation& location,
                                              NameDecoder& decoder, const MemberFilter& keep,
                                              bool collect) {
    DirectoryWindow directory(fd, location.offset, location.size);
    CentralDirectory read;
    MemberList& members = read.members;
    std::vector<std::string>& rawNames = read.rawNames;
    SpanList spans;
    std::optional<Span> previous; // not collecting: the member before
    if (!keep) {
        members.reserve(static_cast<std::size_t>(location.entries));
    }
    if (collect) {
        spans.reserve(static_cast<std::size_t>(location.entries));
    }
    std::uint64_t entries = 0;
    while (const unsigned char* header = directory.next()) {
        std::size_t nameLength = le16(header + 28);
        std::size_t extraLength = le16(header + 30);
        std::string_view rawName(reinterpret_cast<const char*>(header + centralSize), nameLength);

        Member member;
        member.hostSystem = header[5];
        member.flags = le16(header + 8);
        member.method = le16(header + 10);
        member.crc = le32(header + 16);
        member.packedSize = le32(header + 20);
        member.size = le32(header + 24);
        member.externalAttributes = le32(header + 38);
        std::uint64_t offset = le32(header + 42);
        Extras extras =
            readExtras(header + centralSize + nameLength, extraLength, member.size == 0xFFFFFFFF,
                       member.packedSize == 0xFFFFFFFF, offset == 0xFFFFFFFF, rawName);
        member.size = extras.size.value_or(member.size);
        member.packedSize = extras.packedSize.value_or(member.packedSize);
        offset = extras.offset.value_or(offset);
        member.localHeaderOffset = offset;
        ++entries;
        Span span{offset, member.packedSize, static_cast<std::uint32_t>(members.size())};
        if (!extras.unicodePath && NameDecoder::isPlainPath(rawName, !member.hasUnixMode())) {
            member.path = rawName;
        } else {
            std::string decoded =
                extras.unicodePath ? *extras.unicodePath : decoder.decode(rawName);
            member.path = NameDecoder::displayPath(std::move(decoded), !member.hasUnixMode());
            if (member.path != rawName) {
                member.rawName = static_cast<std::uint32_t>(rawNames.size());
                rawNames.emplace_back(rawName);
            }
        }
        if (keep && !keep(member.path)) {
            span.index = Span::notKept;
            if (member.rawName != Member::noRawName) {
                rawNames.pop_back();
            }
        } else {
            // The DOS time only when no extended timestamp gives the real one.
            member.modified = extras.modified ? *extras.modified
                                              : fromDosTime(le16(header + 12), le16(header + 14));
            members.push_back(std::move(member));
        }
        if (collect) {
            spans.push_back(span);
            continue;
        }
        if (previous) {
            if (span.begin < previous->begin) {
                return std::nullopt;
            }
            checkSpace(members, *previous, &span, location.offset);
        }
        previous = span;
    }
    if (entries != location.entries && location.entries != 0xFFFF) {
        throw ArchiveError("the central directory is damaged (" + std::to_string(entries) + " of " +
                           std::to_string(location.entries) + " entries readable)");
    }
    if (collect) {
        assignSpaces(members, spans, location.offset);
    } else if (previous) {
        checkSpace(members, *previous, nullptr, location.offset);
    }
    return read;
}

} // namespace

CentralDirectory readCentralDirectory(int fd, std::uint64_t fileSize, NameDecoder& decoder,
                                      const MemberFilter& keep) {
    const DirectoryLocation location = locateDirectory(fd, fileSize);
    // Each central header takes at least 46 bytes: a count beyond that is a lie.
    if (location.entries > location.size / centralSize) {
        throw ArchiveError("the central directory is damaged (entry count)");
    }
    if (auto ordered = readDirectory(fd, location, decoder, keep, false)) {
        return std::move(*ordered);
    }
    return std::move(*readDirectory(fd, location, decoder, keep, true));
}

void checkLocalHeader(int fd, const Member& member, std::string_view centralName) {
    const std::uint64_t begin = member.localHeaderOffset;
    const std::uint64_t space = member.spaceEnd - begin; // at least localSize
    // The fixed part and, as the two names must agree, as many bytes after
    // it as the central name has: one read.
    std::string header(
        static_cast<std::size_t>(std::min<std::uint64_t>(space, localSize + centralName.size())),
        '\0');
    readAt(fd, begin, reinterpret_cast<unsigned char*>(header.data()), header.size());
    const auto* fixed = reinterpret_cast<const unsigned char*>(header.data());
    if (le32(fixed) != localSignature) {
        throw ArchiveError("member " + member.path + " has no local header");
    }
    const std::size_t nameLength = le16(fixed + 26);
    const std::size_t extraLength = le16(fixed + 28);
    if (space - localSize < nameLength) {
        throw ArchiveError("member " + member.path + " has its header outside the data area");
    }
    std::string longerName; // a local name longer than the central one
    std::string_view localName = std::string_view(header).substr(localSize);
    if (nameLength > localName.size()) {
        longerName.resize(nameLength);
        readAt(fd, begin + localSize, reinterpret_cast<unsigned char*>(longerName.data()),
               nameLength);
        localName = longerName;
    }
    compareLocalHeader(fixed, localName.substr(0, nameLength), centralName, member);
    const std::uint64_t headerSize = localSize + nameLength + extraLength;
    if (headerSize > space || member.packedSize > space - headerSize) {
        throw ArchiveError("member " + member.path +
                           " overlaps the next member or the central directory"
                           " (refused as a zip bomb)");
    }
}

} // namespace kiri::unzip
