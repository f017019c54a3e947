/*
 * Serves bits from a byte source through a 64 KiB buffer. A refill takes the fast path while 8
 * bytes are buffered; otherwise refillSlow() reloads the buffer, then falls back to single bytes
 * and finally to zero padding. get() does not report an overrun itself; checkNotOverrun() does.
 */
#include "lha/codec/BitReader.h"

#include "lha/Error.h"

#include <algorithm>
#include <cstring>

namespace kiri::lha {

BitReader::BitReader(ByteSource& in, std::uint64_t compressedSize)
    : in_(in), unread_(compressedSize), buffer_(new std::uint8_t[bufferSize]) {
    state_.next = buffer_.get();
    state_.end = buffer_.get();
}

bool BitReader::fillBuffer() {
    // Keep the unread tail (fewer than 8 bytes) in front of the new data.
    const std::size_t kept = static_cast<std::size_t>(state_.end - state_.next);
    std::memmove(buffer_.get(), state_.next, kept);
    std::size_t filled = kept;
    const std::size_t wanted =
        kept + static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize - kept, unread_));
    while (filled < wanted) {
        const std::size_t got = in_.read(buffer_.get() + filled, wanted - filled);
        if (got == 0) {
            // The file ends before the stored size: treat it as the end.
            unread_ = 0;
            break;
        }
        filled += got;
        unread_ -= got;
    }
    state_.next = buffer_.get();
    state_.end = buffer_.get() + filled;
    return filled > kept;
}

void BitReader::refillSlow() {
    if (state_.end - state_.next < 8 && unread_ > 0) {
        fillBuffer();
        if (state_.refillFast()) {
            return;
        }
    }
    while (state_.count < 56) {
        if (state_.next < state_.end) {
            // With count = 8 the shift is 48, which puts the byte just below the 8 valid bits.
            state_.bits |= static_cast<std::uint64_t>(*state_.next++) << (56 - state_.count);
        } else {
            // count grows by 8 as well, so once padding has been consumed, count stays below
            // padding through later refills.
            state_.padding += 8;
        }
        state_.count += 8;
    }
}

std::uint32_t BitReader::get(unsigned n) {
    // peek(0) would shift a 64-bit value by 64, which is undefined.
    if (n == 0) {
        return 0;
    }
    if (state_.count < n) {
        refill();
    }
    const std::uint32_t value = state_.peek(n);
    state_.consume(n);
    return value;
}

void BitReader::checkNotOverrun() const {
    if (state_.overran()) {
        throw MemberError("compressed data end early");
    }
}

} // namespace kiri::lha
