#include "lha/codec/LhDecoder.h"

#include "lha/Error.h"

#include <algorithm>
#include <cstring>

namespace kiri::lha {

namespace {

constexpr std::size_t chunkSize = 256 * 1024;
// A match starting just before the chunk end may run 256 bytes past it, and
// the piecewise copy may overshoot by 15 more.
constexpr std::size_t slack = 512;

// The most bits one symbol can take: a literal/length code, a position
// code and up to 18 extra position bits.
constexpr unsigned maxSymbolBits = 2 * HuffmanDecodeTable::maxCodeLength + 18;

MemberError corruptTable() {
    return MemberError("corrupt Huffman table");
}

template <unsigned primaryBits>
inline std::uint32_t lookup(const std::uint32_t* table, std::uint64_t bits) {
    std::uint32_t entry = table[bits >> (64 - primaryBits)];
    if (entry & HuffmanDecodeTable::linkFlag) [[unlikely]] {
        constexpr unsigned secondaryBits = HuffmanDecodeTable::maxCodeLength - primaryBits;
        entry = table[(entry >> 16) + ((bits << primaryBits) >> (64 - secondaryBits))];
    }
    return entry;
}

// Copies `length` bytes from `distance` back, byte by byte in effect: the
// regions may overlap, so a short distance repeats a pattern. Writes up to 15
// bytes beyond the end, into the slack of the window.
inline void copyMatch(std::uint8_t* target, std::size_t distance, std::size_t length) {
    const std::uint8_t* source = target - distance;
    if (distance >= 16) {
        std::size_t i = 0;
        do {
            std::memcpy(target + i, source + i, 16);
            i += 16;
        } while (i < length);
    } else if (distance >= 8) {
        std::size_t i = 0;
        do {
            std::memcpy(target + i, source + i, 8);
            i += 8;
        } while (i < length);
    } else if (distance == 1) {
        std::memset(target, *source, length);
    } else {
        for (std::size_t i = 0; i < length; ++i) {
            target[i] = source[i];
        }
    }
}

} // namespace

LhDecoder::LhDecoder(const LhParameters& parameters, ByteSource& in, std::uint64_t compressedSize,
                     std::uint64_t originalSize)
    : parameters_(parameters), reader_(in, compressedSize),
      lengthTable_(lengthCodes, positionPrimaryBits),
      literalTable_(literalCodes, literalPrimaryBits),
      positionTable_(parameters.positionCodes, positionPrimaryBits), remaining_(originalSize) {
    // The position code can reach 2^(NP-1) back, further than -lh4-'s window.
    const unsigned reachBits = std::max(parameters.dictionaryBits, parameters.positionCodes - 1);
    history_ = std::size_t{1} << reachBits;
    chunkEnd_ = history_ + std::max(history_, chunkSize);
    window_.reset(new std::uint8_t[chunkEnd_ + slack]);
    std::memset(window_.get(), ' ', history_);
    position_ = delivered_ = history_;
}

std::size_t LhDecoder::read(std::uint8_t* out, std::size_t size) {
    if (failed_) {
        throw MemberError("corrupt compressed data");
    }
    try {
        return produce(out, size);
    } catch (...) {
        failed_ = true; // the state is not fit to go on from
        throw;
    }
}

std::size_t LhDecoder::produce(std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (delivered_ < position_) {
            const std::size_t n = std::min(position_ - delivered_, size - done);
            std::memcpy(out + done, window_.get() + delivered_, n);
            delivered_ += n;
            done += n;
            continue;
        }
        if (remaining_ == 0) {
            break;
        }
        if (position_ >= chunkEnd_) {
            slide();
        }
        decodeChunk();
    }
    return done;
}

void LhDecoder::slide() {
    std::memmove(window_.get(), window_.get() + position_ - history_, history_);
    position_ = delivered_ = history_;
}

unsigned LhDecoder::decodeSymbol(const HuffmanDecodeTable& table) {
    reader_.refill();
    BitState& bits = reader_.state();
    const std::uint32_t entry = table.lookup(bits.bits);
    bits.consume(HuffmanDecodeTable::lengthOf(entry));
    return HuffmanDecodeTable::symbolOf(entry);
}

// A code length of 0-6 is 3 bits; 7 and more is 111, then (length - 7) ones
// and a zero.
unsigned LhDecoder::readCodeLength() {
    unsigned length = reader_.get(3);
    if (length == 7) {
        while (reader_.get(1)) {
            if (++length > HuffmanDecodeTable::maxCodeLength) {
                throw corruptTable();
            }
        }
    }
    return length;
}

// The t-table and the p-table: a count, then that many code lengths; the
// t-table has a 2-bit count of zero lengths after its third entry. A count of
// 0 means one symbol coded with no bits.
void LhDecoder::readLengthTable(HuffmanDecodeTable& table, unsigned symbols, unsigned countBits,
                                bool hasSkip) {
    const unsigned count = reader_.get(countBits);
    if (count == 0) {
        const unsigned symbol = reader_.get(countBits);
        if (symbol >= symbols) {
            throw corruptTable();
        }
        table.setSingle(symbol);
        return;
    }
    if (count > symbols) {
        throw corruptTable();
    }
    std::uint8_t lengths[32] = {};
    unsigned i = 0;
    while (i < count) {
        lengths[i++] = static_cast<std::uint8_t>(readCodeLength());
        if (hasSkip && i == 3) {
            const unsigned zeros = reader_.get(2);
            if (zeros > count - 3) {
                throw corruptTable();
            }
            i += zeros;
        }
    }
    table.build(lengths, count);
}

// The c-table's lengths, coded with the t-table: t symbols 0-2 are runs of
// zero lengths (1, 3-18 and 20-531), t symbol k > 2 is length k - 2.
void LhDecoder::readLiteralTable() {
    const unsigned count = reader_.get(9);
    if (count == 0) {
        const unsigned symbol = reader_.get(9);
        if (symbol >= literalCodes) {
            throw corruptTable();
        }
        literalTable_.setSingle(symbol);
        return;
    }
    if (count > literalCodes) {
        throw corruptTable();
    }
    std::uint8_t lengths[literalCodes] = {};
    unsigned i = 0;
    while (i < count) {
        const unsigned t = decodeSymbol(lengthTable_);
        if (t > 2) {
            lengths[i++] = static_cast<std::uint8_t>(t - 2);
            continue;
        }
        const unsigned run = t == 0 ? 1 : t == 1 ? reader_.get(4) + 3 : reader_.get(9) + 20;
        if (run > count - i) {
            throw corruptTable();
        }
        i += run;
    }
    literalTable_.build(lengths, count);
}

void LhDecoder::beginBlock() {
    const std::uint32_t symbols = reader_.get(16);
    if (symbols == 0) {
        reader_.checkNotOverrun();
        throw MemberError("corrupt compressed data (empty block)");
    }
    readLengthTable(lengthTable_, lengthCodes, 5, true);
    readLiteralTable();
    readLengthTable(positionTable_, parameters_.positionCodes, parameters_.positionCountBits,
                    false);
    reader_.checkNotOverrun();
    blockLeft_ = symbols; // only now are the tables usable
}

void LhDecoder::decodeChunk() {
    std::uint8_t* const window = window_.get();
    std::size_t position = position_;
    const std::size_t start = position;
    // The chunk end stops the loop; matches are clipped at the original size.
    const std::size_t stop =
        position +
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, chunkEnd_ - position));

    while (position < stop) {
        if (blockLeft_ == 0) {
            beginBlock();
        }
        // The hot loop keeps the bit state and the tables in locals.
        BitState bits = reader_.state();
        const std::uint32_t* const literals = literalTable_.data();
        const std::uint32_t* const positions = positionTable_.data();
        std::uint32_t left = blockLeft_;
        while (left > 0 && position < stop) {
            // A symbol takes at most 16 + 16 + 18 bits, so a refill lasts for
            // several literals.
            if (bits.count < maxSymbolBits && !bits.refillFast()) {
                reader_.state() = bits;
                reader_.refillSlow();
                bits = reader_.state();
            }
            --left;
            const std::uint32_t entry = lookup<literalPrimaryBits>(literals, bits.bits);
            bits.consume(HuffmanDecodeTable::lengthOf(entry));
            const unsigned symbol = HuffmanDecodeTable::symbolOf(entry);
            if (symbol < 256) {
                window[position++] = static_cast<std::uint8_t>(symbol);
            } else {
                std::size_t length = symbol - 253;
                const std::uint32_t p = lookup<positionPrimaryBits>(positions, bits.bits);
                bits.consume(HuffmanDecodeTable::lengthOf(p));
                const unsigned code = HuffmanDecodeTable::symbolOf(p);
                std::size_t distance = code + 1;
                if (code > 1) {
                    const unsigned extra = code - 1;
                    distance = (std::size_t{1} << extra) + bits.peek(extra) + 1;
                    bits.consume(extra);
                }
                length = static_cast<std::size_t>(
                    std::min<std::uint64_t>(length, remaining_ - (position - start)));
                copyMatch(window + position, distance, length);
                position += length;
            }
            if (bits.overran()) [[unlikely]] {
                reader_.state() = bits;
                throw MemberError("compressed data end early");
            }
        }
        reader_.state() = bits;
        blockLeft_ = left;
    }
    remaining_ -= position - position_;
    position_ = position;
}

} // namespace kiri::lha
