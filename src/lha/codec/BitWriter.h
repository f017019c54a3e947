#pragma once

#include "lha/ByteStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiri::lha {

// Collects an MSB-first bit stream in memory. Blocks of the -lh5- family are
// not byte-aligned, so segments encoded apart are joined with append(), bit
// by bit; drainTo() hands the complete bytes to a sink as they pile up.
class BitWriter {
public:
    // Appends the low `count` bits of `value` (count ≤ 32), most significant first.
    void put(unsigned count, std::uint32_t value) {
        accumulator_ = (accumulator_ << count) | (value & mask(count));
        pending_ += count;
        if (pending_ >= 32) {
            spill();
        }
    }

    // Appends everything `other` holds, at the current bit position.
    void append(const BitWriter& other);

    // Pads the last byte with zero bits.
    void padToByte();

    // Bits written so far, including those already drained.
    std::uint64_t bitCount() const { return (drained_ + bytes_.size()) * 8 + pending_; }

    // Moves the complete bytes to `sink`; keeps the partial last byte.
    void drainTo(ByteSink& sink);
    // Complete bytes not drained yet.
    std::size_t bufferedBytes() const { return bytes_.size(); }
    // Makes room for `bytes` complete bytes at once, so that a buffer whose
    // size is known roughly does not grow by doubling past it.
    void reserve(std::size_t bytes) { bytes_.reserve(bytes); }

private:
    static std::uint64_t mask(unsigned count) { return (std::uint64_t{1} << count) - 1; }
    void spill();

    std::vector<std::uint8_t> bytes_;
    std::uint64_t accumulator_ = 0;
    unsigned pending_ = 0; // bits in the accumulator not yet in bytes_
    std::uint64_t drained_ = 0;
};

} // namespace kiri::lha
