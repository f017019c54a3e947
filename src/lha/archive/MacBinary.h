#pragma once

#include "lha/Member.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kiri::lha {

// The 128-byte MacBinary header that MacLHA puts before a file's data in
// its archives (OS id 'm'), followed by the data fork and the resource fork.
// Such a member is extracted as its data fork alone, as lhasa does. Nothing
// marks the header as one, so it is recognised by checking it strictly
// against the member's own header; a member that fails the check is
// extracted whole.
//
//   0x00        old version, 0              0x53-0x56  data fork length (BE)
//   0x01        name length, the member's   0x57-0x5a  resource fork length (BE)
//   0x02-0x40   name, zero after it         0x5f-0x62  modification time, seconds
//   0x4a, 0x52  zero                                   since 1904 in local time
//   0x63-0x7f   zero (comment length and MacBinary II fields, CRC included)
//
// and 128 + data fork + resource fork, rounded up to 128, is the member's size.
class MacBinary {
public:
    static constexpr std::size_t headerSize = 128;

    // Whether the member may begin with a MacBinary header: a file of
    // MacLHA's (OS id 'm') of at least 128 bytes.
    static bool isCandidate(const Member& member);

    // How many bytes after the header the member's file is made of, when
    // `header` (the first 128 bytes of the member's data) is the MacBinary
    // header of this member: the data fork's length, or the resource fork's
    // when there is no data fork. Nothing when it is not such a header.
    static std::optional<std::uint64_t> keptLength(const std::uint8_t* header,
                                                   const Member& member);
};

} // namespace kiri::lha
