#pragma once

#include "lha/ByteStream.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kiri::lha {

// The bit position of an MSB-first stream: a 64-bit buffer whose top `count`
// bits are the next bits of the stream. Kept apart from BitReader so that a
// decoder's inner loop can hold it in registers (stores into the output
// window would otherwise force the compiler to reload it after every byte).
struct BitState {
    std::uint64_t bits = 0;
    unsigned count = 0;   // valid bits at the top of `bits`
    unsigned padding = 0; // how many of those are zeros made up past the end
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;

    // Tops the buffer up to at least 56 bits, 8 bytes at a time. Only when
    // fewer than 8 buffered input bytes remain does the caller have to go
    // through BitReader::refillSlow(); the bits loaded past `count` are the
    // stream's own next bits, so loading them again later changes nothing.
    bool refillFast() {
        if (end - next < 8) {
            return false;
        }
        std::uint64_t word;
        std::memcpy(&word, next, 8);
        if constexpr (std::endian::native == std::endian::little) {
            word = __builtin_bswap64(word);
        }
        bits |= word >> count;
        next += (63 - count) >> 3;
        count |= 56;
        return true;
    }
    // The next n bits (1..32) without consuming them.
    std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(bits >> (64 - n)); }
    void consume(unsigned n) {
        bits <<= n;
        count -= n;
    }
    // Whether a consumed bit lay past the end of the compressed data.
    bool overran() const { return count < padding; }
};

// Reads the compressed data of one member from a ByteSource, never more than
// its stored size, and hands it out as bits. Past the end it yields zero bits
// so that lookahead is harmless; consuming one of them is an error
// ("compressed data end early"), checked by the decoder with overran().
class BitReader {
public:
    BitReader(ByteSource& in, std::uint64_t compressedSize);

    BitState& state() { return state_; }

    void refill() {
        if (!state_.refillFast()) {
            refillSlow();
        }
    }
    // Refills from the source, then byte by byte, then with zero padding.
    void refillSlow();

    // Reads n bits (0..32), refilling as needed.
    std::uint32_t get(unsigned n);
    // Throws MemberError when a bit past the end has been consumed.
    void checkNotOverrun() const;

private:
    bool fillBuffer();

    static constexpr std::size_t bufferSize = 64 * 1024;
    ByteSource& in_;
    std::uint64_t unread_; // bytes of compressed data not yet taken from in_
    std::unique_ptr<std::uint8_t[]> buffer_;
    BitState state_;
};

} // namespace kiri::lha
