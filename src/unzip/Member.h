#pragma once

#include "common/LargeBlockAllocator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiri::unzip {

// One member as the central directory describes it, with its name already
// decoded to UTF-8.
struct Member {
    // Decoded name with "/" separators and control characters as "_": what
    // the listing shows and what commands name the member by.
    std::string path;
    std::uint64_t size = 0;       // uncompressed
    std::uint64_t packedSize = 0; // compressed data, without headers
    std::uint32_t crc = 0;
    std::int64_t modified = 0; // seconds since the epoch
    std::uint16_t method = 0;
    std::uint16_t flags = 0;     // general-purpose bit flags
    std::uint8_t hostSystem = 0; // upper byte of "version made by"
    std::uint32_t externalAttributes = 0;
    std::uint64_t localHeaderOffset = 0;
    // Where the next member's local header, or the central directory,
    // begins: this member's header and data must end there.
    std::uint64_t spaceEnd = 0;
    // The central name's bytes where they are not `path` (decoded, or a
    // character replaced): an index into the archive's raw names; else none.
    std::uint32_t rawName = noRawName;
    static constexpr std::uint32_t noRawName = 0xFFFFFFFF;

    static constexpr std::uint8_t hostUnix = 3;
    static constexpr std::uint8_t hostMacOsX = 19;

    bool isEncrypted() const { return (flags & 0x0001) != 0; }
    bool hasUnixMode() const { return hostSystem == hostUnix || hostSystem == hostMacOsX; }
    std::uint32_t unixMode() const { return hasUnixMode() ? externalAttributes >> 16 : 0; }
    bool isSymlink() const { return (unixMode() & 0170000) == 0120000; }
    bool isDirectory() const {
        return (!path.empty() && path.back() == '/') || (unixMode() & 0170000) == 0040000 ||
               (!hasUnixMode() && (externalAttributes & 0x10) != 0);
    }
};

// The members of an archive, in one block however many there are.
using MemberList = std::vector<Member, LargeBlockAllocator<Member>>;

} // namespace kiri::unzip
