/*
 * Copies a stored member straight from its source, never past its compressed size or beyond its
 * original size.
 */
#include "lha/codec/StoredDecoder.h"

#include "lha/Error.h"

#include <algorithm>

namespace kiri::lha {

StoredDecoder::StoredDecoder(ByteSource& in, std::uint64_t compressedSize,
                             std::uint64_t originalSize)
    : in_(in), available_(compressedSize), remaining_(originalSize) {
}

std::size_t StoredDecoder::read(std::uint8_t* out, std::size_t size) {
    // With 10 bytes remaining, a size of 64 gives 10, and the next call 0.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
    std::size_t done = 0;
    while (done < wanted) {
        const std::size_t ask =
            static_cast<std::size_t>(std::min<std::uint64_t>(wanted - done, available_));
        // Once available_ is 0 the source is not asked, so the loop ends in the error.
        const std::size_t got = ask == 0 ? 0 : in_.read(out + done, ask);
        if (got == 0) {
            throw MemberError("compressed data end early");
        }
        done += got;
        available_ -= got;
    }
    remaining_ -= done;
    return done;
}

} // namespace kiri::lha
