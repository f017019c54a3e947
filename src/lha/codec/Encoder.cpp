// The -lh5-, -lh6- and -lh7- encoder's driver: it streams the input through
// a buffer of one window of history plus one chunk plus the longest match of
// lookahead, hands each chunk to a ChunkEncoder, and passes the finished
// bytes on as they pile up, so memory stays bounded whatever the input size.

#include "lha/codec/Encoder.h"

#include "lha/Error.h"
#include "lha/codec/BitWriter.h"
#include "lha/codec/ChunkEncoder.h"
#include "lha/codec/MethodParams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kiri::lha {

namespace {

constexpr std::size_t drainThreshold = 1 << 16;

// Small inputs get a small hash table: clearing it is a fixed cost per member.
unsigned hashBitsFor(std::size_t knownSize, bool wholeInputKnown) {
    if (!wholeInputKnown) {
        return 16;
    }
    unsigned bits = 10;
    while (bits < 16 && (std::size_t{1} << bits) < knownSize) {
        ++bits;
    }
    return bits;
}

class InputBuffer {
public:
    InputBuffer(ByteSource& in, std::size_t history, std::size_t span)
        : in_(in), history_(history), bytes_(history + span) {}

    // Reads until the buffer is full or the input ends.
    void fill() {
        while (!end_ && filled_ < bytes_.size()) {
            const std::size_t got = in_.read(bytes_.data() + filled_, bytes_.size() - filled_);
            if (got == 0) {
                end_ = true;
            }
            filled_ += got;
        }
    }

    // Drops what lies more than a window behind the next byte to parse.
    void slide() {
        if (next_ <= history_) {
            return;
        }
        const std::size_t drop = next_ - history_;
        std::memmove(bytes_.data(), bytes_.data() + drop, filled_ - drop);
        filled_ -= drop;
        next_ -= drop;
    }

    const std::uint8_t* next() const { return bytes_.data() + next_; }
    std::size_t available() const { return filled_ - next_; }
    void consume(std::size_t n) { next_ += n; }
    bool inputEnded() const { return end_; }

private:
    ByteSource& in_;
    std::size_t history_;
    std::vector<std::uint8_t> bytes_;
    std::size_t filled_ = 0;
    std::size_t next_ = 0;
    bool end_ = false;
};

} // namespace

bool isEncodable(std::string_view methodId) {
    return MethodParams::forMethod(methodId).has_value();
}

std::optional<std::uint64_t> encode(std::string_view methodId, ByteSource& in, ByteSink& out,
                                    std::uint64_t giveUpAt) {
    const auto params = MethodParams::forMethod(methodId);
    if (!params) {
        throw MemberError("cannot compress with method " + std::string(methodId));
    }
    InputBuffer input(in, params->maxDistance(), ChunkEncoder::chunkSize + lzh::maxMatch);
    input.fill();
    ChunkEncoder encoder(*params, hashBitsFor(input.available(), input.inputEnded()), true);
    BitWriter bits;
    while (input.available() > 0) {
        const std::size_t length = std::min(input.available(), ChunkEncoder::chunkSize);
        encoder.encode(input.next(), length, input.available(), bits);
        if (bits.bitCount() / 8 >= giveUpAt) {
            return std::nullopt;
        }
        if (bits.bufferedBytes() >= drainThreshold) {
            bits.drainTo(out);
        }
        input.consume(length);
        input.slide();
        input.fill();
    }
    bits.padToByte();
    const std::uint64_t total = bits.bitCount() / 8;
    if (total >= giveUpAt) {
        return std::nullopt;
    }
    bits.drainTo(out);
    return total;
}

} // namespace kiri::lha
