/*
 * Moves whole bytes from the accumulator into a vector and on to a sink, carrying leftover bits
 * along.
 */
#include "lha/codec/BitWriter.h"

namespace kiri::lha {

void BitWriter::spill() {
    while (pending_ >= 8) {
        pending_ -= 8;
        // With 10 bits pending the shift is 2; the cast drops older bits, already stored, above
        // these eight.
        bytes_.push_back(static_cast<std::uint8_t>(accumulator_ >> pending_));
    }
}

void BitWriter::append(const BitWriter& other) {
    for (std::uint8_t byte : other.bytes_) {
        put(8, byte);
    }
    if (other.pending_ > 0) {
        put(other.pending_, static_cast<std::uint32_t>(other.accumulator_ & mask(other.pending_)));
    }
}

void BitWriter::padToByte() {
    if (pending_ % 8 != 0) {
        put(8 - pending_ % 8, 0);
    }
    spill();
}

void BitWriter::drainTo(ByteSink& sink) {
    spill();
    if (bytes_.empty()) {
        return;
    }
    sink.write(bytes_.data(), bytes_.size());
    // Keeps bitCount() unchanged when bytes_ is cleared.
    drained_ += bytes_.size();
    bytes_.clear();
}

} // namespace kiri::lha
