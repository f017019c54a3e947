/*
 * Decides whether the first 128 bytes of a member's data are its MacBinary header, and how many
 * bytes after them make up the file. isCandidate() looks at the member's fields alone;
 * keptLength() needs the 128 bytes in memory and reads them without a length of its own to check.
 * Its tests must all pass, and a single mismatch gives nothing.
 */
#include "lha/archive/MacBinary.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kiri::lha {

namespace {

constexpr std::size_t nameLengthAt = 0x01;
constexpr std::size_t nameAt = 0x02;
constexpr std::size_t nameRoom = 63;
constexpr std::size_t dataForkAt = 0x53;
constexpr std::size_t resourceForkAt = 0x57;
constexpr std::size_t modifiedAt = 0x5f;
constexpr std::size_t zeroTailAt = 0x63; // comment length and the MacBinary II fields

// Seconds from 1904-01-01, the Mac epoch, to 1970-01-01.
constexpr std::int64_t macEpochOffset = 2082844800;
// The Mac time is local time: it may lie this far from the member's UTC time.
constexpr std::int64_t largestZoneOffset = 14 * 3600;

// Each byte is widened before the shift, as shifting an int by 24 could reach its sign bit.
std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

bool allZero(const std::uint8_t* from, const std::uint8_t* to) {
    return std::all_of(from, to, [](std::uint8_t b) { return b == 0; });
}

// The member's own file name as stored: the last component of its raw path.
std::string_view storedName(const Member& member) {
    const std::string_view raw(member.rawPath);
    const std::size_t slash = raw.rfind('/');
    return slash == std::string_view::npos ? raw : raw.substr(slash + 1);
}

bool nameMatches(const std::uint8_t* header, const Member& member) {
    // The length is checked first, which keeps the comparison and the zero test inside the 63
    // bytes of the field. A name of 5 bytes fills 0x02-0x06, and 0x07-0x40 must be zero.
    const std::size_t length = header[nameLengthAt];
    const std::string_view name = storedName(member);
    if (length > nameRoom || length != name.size() ||
        std::memcmp(header + nameAt, name.data(), length) != 0) {
        return false;
    }
    return allZero(header + nameAt + length, header + nameAt + nameRoom);
}

bool timeMatches(const std::uint8_t* header, const Member& member) {
    // Signed 64-bit, so that the difference may be negative. A Mac time of 2082848400 is 3600 in
    // Unix time; with an mtime of 0 it is one hour off and passes.
    const std::int64_t mac = be32(header + modifiedAt);
    if (mac < macEpochOffset) {
        return false;
    }
    const std::int64_t difference = mac - macEpochOffset - member.mtime;
    return difference <= largestZoneOffset && difference >= -largestZoneOffset;
}

} // namespace

bool MacBinary::isCandidate(const Member& member) {
    return member.osId == 'm' && member.type == MemberType::File &&
           member.originalSize >= headerSize;
}

std::optional<std::uint64_t> MacBinary::keptLength(const std::uint8_t* header,
                                                   const Member& member) {
    if (header[0] != 0 || header[0x4a] != 0 || header[0x52] != 0 ||
        !allZero(header + zeroTailAt, header + headerSize) || !nameMatches(header, member)) {
        return std::nullopt;
    }
    const std::uint64_t dataFork = be32(header + dataForkAt);
    const std::uint64_t resourceFork = be32(header + resourceForkAt);
    // A data fork of 100 bytes alone gives (128 + 100 + 127) / 128 * 128 = 256. The sum is made in
    // 64 bits, so two large fork lengths cannot wrap around.
    const std::uint64_t wrapped = (headerSize + dataFork + resourceFork + 127) / 128 * 128;
    if (wrapped != member.originalSize || !timeMatches(header, member)) {
        return std::nullopt;
    }
    // With both forks empty this is 0, an empty file, which is not the same as nothing.
    return dataFork > 0 ? dataFork : resourceFork;
}

} // namespace kiri::lha
