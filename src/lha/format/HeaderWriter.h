#pragma once

#include "lha/Member.h"

#include <cstdint>
#include <vector>

namespace kiri::lha {

// Builds the header of a member we write, at level 0, 1 or 2, in the forms
// that the other LZH readers accept:
//  - level 0: "\" path, MS-DOS time, and the 12-byte 'U' area with the Unix
//    time, mode, uid and gid;
//  - level 1: OS 'U', the base name in the name field, the directory in
//    record 0x02, Unix mode, ids and time in 0x50, 0x51 and 0x54, a header
//    CRC record;
//  - level 2: OS 'U', records 0x00 (CRC, first), 0x01 (always), 0x02 for a
//    path, 0x42 for sizes of 4 GiB and more, 0x50 and 0x51; 0x20 in byte 19
//    and the padding byte when the size's low byte would be 0.
// The header depends on the sizes and the CRC only through fixed-width
// fields, so a header built again with the final values has the same length.
class HeaderWriter {
public:
    // Uses level, method, sizes, crc, type, path (UTF-8, "/" separators,
    // "dir/" for a directory), linkTarget, mtime, unixMode, uid and gid.
    // Throws MemberError when the member cannot be written at its level
    // (a name too long, a size of 4 GiB or more in level 0 or 1).
    static std::vector<std::uint8_t> build(const Member& member);
};

} // namespace kiri::lha
